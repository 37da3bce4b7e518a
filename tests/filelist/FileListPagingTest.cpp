#include "filelist/FileListPaging.h"

#include <gtest/gtest.h>

using namespace tesuvo::filelist;

TEST(FileListPaging, CursorRowFollowsTheIndexWithinThePage) {
    struct Case {
        CursorPlace from;
        int index;
        bool keepRow;
        CursorPlace expected;
    } cases[] = {
        {{10, 4}, 11, true, {11, 5}},    // one down: the row follows
        {{30, 19}, 31, true, {31, 19}},  // row 19 of 20: the list scrolls, the row stays
        {{10, 4}, 0, true, {0, 0}},      // far up: the row stops at the top
        {{10, 4}, -5, true, {0, 0}},     // never below 0
        {{10, 4}, 50, false, {50, 4}},   // without keep row only the index changes
        {{-1, 4}, 2, true, {2, 6}},      // no cursor yet counts as the first entry
    };
    for (const Case& c : cases) {
        const CursorPlace got = placeCursor(c.from, c.index, c.keepRow, 20);
        EXPECT_EQ(got.index, c.expected.index) << c.from.index << " -> " << c.index;
        EXPECT_EQ(got.row, c.expected.row) << c.from.index << " -> " << c.index;
    }
}

TEST(FileListPaging, MovesAndPagesStayInsideTheList) {
    EXPECT_EQ(cursorTarget(5, 1, 10), 6);
    EXPECT_EQ(cursorTarget(5, -20, 10), 0);
    EXPECT_EQ(cursorTarget(5, 20, 10), 9);  // page down on the last page: the last entry
    EXPECT_EQ(cursorTarget(9, 1, 10), 9);
    EXPECT_EQ(cursorTarget(-1, 1, 10), 1);
    EXPECT_EQ(cursorTarget(3, 1, 0), 0);  // empty list
}

TEST(FileListPaging, FileListPageIsFullAtTheEnd) {
    struct Case {
        CursorPlace cursor;
        int rows, count;
        PositionRange expected;
    } cases[] = {
        {{10, 4}, 20, 100, {6, 26}},   {{99, 19}, 20, 100, {80, 100}},
        {{99, 4}, 20, 100, {80, 100}},  // moved to the last entry: still a full last page
        {{2, 4}, 20, 100, {0, 20}},     // the first row is never above the list
        {{3, 4}, 20, 5, {0, 5}},        // shorter than a page
        {{0, 0}, 20, 0, {0, 0}},        // empty list
        {{5, 0}, 0, 10, {5, 6}},        // a page of no rows is read as one
    };
    for (const Case& c : cases) {
        const PositionRange got = fileListRange(c.cursor, c.rows, c.count);
        EXPECT_EQ(got.first, c.expected.first) << c.cursor.index << "/" << c.count;
        EXPECT_EQ(got.last, c.expected.last) << c.cursor.index << "/" << c.count;
    }
}

TEST(FileListPaging, ThumbnailRowsFitTheClientAndTheLimit) {
    // 600 high, text 16, 4 columns, cells 96 + 32 + 8 = 136: (600 - 64 - 104) / 136 = 3 rows.
    EXPECT_EQ(thumbnailRows(600, 16, 4, 136, -1), 3);
    EXPECT_EQ(thumbnailRows(600, 16, 4, 136, 2), 2);
    EXPECT_EQ(thumbnailRows(100, 16, 4, 136, -1), 0);  // too small for one row
    EXPECT_EQ(thumbnailRows(600, 16, 4, 0, -1), 0);    // no division by zero
}

TEST(FileListPaging, ThumbnailRangeScrollsByWholeRows) {
    struct Case {
        int previousFirst, cursor, cells, columns, count;
        PositionRange expected;
    } cases[] = {
        {0, 5, 12, 4, 100, {0, 12}},      // inside: the range stays
        {8, 10, 12, 4, 100, {8, 20}},     // inside a scrolled range: stays
        {8, 5, 12, 4, 100, {4, 16}},      // above: its row becomes the first
        {0, 12, 12, 4, 100, {4, 16}},     // below: its row becomes the last
        {0, 99, 12, 4, 100, {88, 100}},   // the last entry
        {96, 98, 12, 4, 100, {88, 100}},  // a range past the end is moved back to a full page
        {0, 3, 12, 4, 5, {0, 5}},         // fewer entries than cells
        {0, 3, 0, 4, 5, {0, 0}},          // no cell fits
        {0, -1, 12, 4, 5, {0, 5}},        // no cursor: never position -1
    };
    for (const Case& c : cases) {
        const PositionRange got =
            ThumbnailRange(c.previousFirst, c.cursor, c.cells, c.columns, c.count);
        EXPECT_EQ(got.first, c.expected.first) << c.previousFirst << "," << c.cursor;
        EXPECT_EQ(got.last, c.expected.last) << c.previousFirst << "," << c.cursor;
    }
}

TEST(FileListPaging, MetricsAreClampedWhenRead) {
    const PanelMetrics zero = panelMetrics(0, 0, 0, 0);  // "ThumbRow=0" in the ini
    EXPECT_EQ(zero.columns, 1);
    EXPECT_EQ(zero.rowsPerPage, 1);
    EXPECT_GT(zero.cellWidth(), 0);
    EXPECT_GT(zero.cellHeight(), 0);
    const PanelMetrics usual = panelMetrics(4, 20, 96, 16);
    EXPECT_EQ(usual.cellWidth(), 104);
    EXPECT_EQ(usual.cellHeight(), 136);
    EXPECT_EQ(panelMetrics(1000, 100000, 5000, 500).edge, 256);
}
