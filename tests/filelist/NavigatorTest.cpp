// Moving through lists without a display: pages, the end-of-list rules, folders, twin pages, the
// slideshow step, the parent folder and the file-list cursor, with a user interface that answers
// "Go to next folder?" as each case says.
#include "decode/JpegCodec.h"
#include "filelist/FolderSearchJob.h"
#include "filelist/Navigator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

using platform::NumberSetting;
using Choice = FolderAnswer::Choice;
namespace EndPolicy = platform::choice::DefaultReachListEndPolicy;
namespace SlideshowEndPolicy = platform::choice::AutoSlideShowEndListPolicy;

// Answers the folder question as told, searching for real; records what it was asked.
class FakeUi : public NavigatorUi {
public:
    // The document is kept only to try its locks while a question is open.
    explicit FakeUi(Document& document) : document_(document) {}

    FolderAnswer askNextFolder(const FileList& current, bool forward, bool confirmAtOnce) override {
        ++asked;
        confirmed = confirmAtOnce;
        // Another thread can take the document's locks: none is held while the user is asked.
        std::thread([this] {
            // Trying from another thread is what makes this meaningful: a thread must not try a
            // std::mutex it already holds, and a recursive lock would simply let its owner in
            // again. Both locks are let go when the thread ends, before whileAsking can change the
            // document.
            std::unique_lock load(document_.loadLock(), std::try_to_lock);
            std::unique_lock list(document_.listLock(), std::try_to_lock);
            locksFreeWhileAsking = load.owns_lock() && list.owns_lock();
        }).join();
        // Runs before the answer is made, so a test can replace the document's list while the
        // question is still open.
        if (whileAsking) whileAsking();
        FolderAnswer answer;
        // With confirmAtOnce there is no real question, so the prepared choice is ignored and the
        // search starts straight away.
        answer.choice = confirmAtOnce ? Choice::Go : choice;
        if (answer.choice != Choice::Go) return answer;
        FolderSearchServices services;
        decode::CollectArchiveExtensions(services.archives);
        FolderSearchJob job(current, forward, std::move(services));
        job.start();
        answer.found = job.takeResult();
        // Without a folder to go to, Go turns into Cancel, and the message left behind makes tests
        // that expect none fail.
        if (!answer.found.found) {
            messages << "nothing found";
            answer.choice = Choice::Cancel;
        }
        return answer;
    }
    void showMessage(const QString& text) override { messages << text; }
    void pageChanged(const PageChange& change) override {
        ++pages;
        changes.push_back(change);
    }
    void playSound(const QString& path) override { sounds << path; }
    // Counts nesting: each true must be matched by a false, and TearDown() checks that the sum is
    // back at 0.
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void redraw() override { ++redraws; }
    // Panels hidden at level 0 stay hidden when onlyWhenShown is set; in the other cases they go
    // to 255.
    void raisePanels(bool onlyWhenShown) override {
        if (!onlyWhenShown || panelLevel > 0) panelLevel = 255;
    }
    // Returns the level from before the step, so that the caller can hand it to restorePanels(). A
    // mouse trigger leaves the panels as they are.
    int hidePanelsForStep(bool mouseTrigger) override {
        const int before = panelLevel;
        if (!mouseTrigger) panelLevel = 0;
        return before;
    }
    void restorePanels(int level) override { panelLevel = level; }

    Choice choice = Choice::Repeat;
    std::vector<PageChange> changes;
    QStringList sounds;
    std::function<void()> whileAsking;
    int asked = 0;
    bool confirmed = false;
    bool locksFreeWhileAsking = false;
    QStringList messages;
    int pages = 0;
    int busyDepth = 0;
    int redraws = 0;
    int panelLevel = 255;

private:
    Document& document_;
};

// Builds real folders of small pictures and moves through them with a Navigator wired to the fake
// interface. A test usually creates its files, sets policies, calls open() and then compares
// shown() with the expected names.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        document_.SetDisplayReady();
        // With this start value the end of a list neither asks nor wraps, so a test that needs
        // something else sets its own policy.
        settings_.setNumber(NumberSetting::DefaultReachListEndPolicy, EndPolicy::Stay);
    }
    void TearDown() override { EXPECT_EQ(ui_.busyDepth, 0) << "the wait cursor was left on"; }

    QString path(const QString& relative) const { return dir_.path() + "/" + relative; }
    // Portrait pictures unless told otherwise; JPEG, so the built-in decoder reads them.
    QString pictures(const QString& folder, const QStringList& names, int width = 48,
                     int height = 64) const {
        QDir().mkpath(path(folder));
        // Rounds a row of three bytes per pixel up to a multiple of four: width 48 needs 144 bytes
        // and stays at 144, while a width of 50 would go from 150 to 152.
        const int stride = (width * 3 + 3) & ~3;
        const std::vector<uint8_t> rows(size_t(stride * height), 0x80);
        QByteArray jpeg;
        // A check that ends the function cannot be used here, because the function returns a
        // value. The same bytes then serve for every name.
        EXPECT_EQ(decode::EncodeJpeg(width, height, rows.data(), 90, false, jpeg), 0);
        for (const QString& name : names) {
            QFile file(path(folder + "/" + name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(jpeg);
        }
        return path(folder);
    }
    void broken(const QString& relative) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    void open(const QString& folder) {
        ASSERT_TRUE(document_.OpenPath(folder));
        // The navigator does not learn of a path opened directly on the document, so the cursor is
        // set to the shown page by hand.
        navigator_.setCursor(document_.firstShownPosition());
    }
    QStringList shown() {
        QStringList names;
        // displayedSlots() gives slot numbers, not list positions, so the names are read through
        // the slots.
        for (int ring : document_.displayedSlots()) names << document_.slot(ring).entry().name;
        return names;
    }
    QString containerName() const {
        return QDir(dir_.path()).relativeFilePath(document_.containerPath());
    }

    QTemporaryDir dir_;
    Document document_;
    platform::SettingsSnapshot settings_;
    // The interface and the navigator hold references to the members above them. Members are built
    // in this order and destroyed in reverse, so these two have to stay last.
    FakeUi ui_{document_};
    Navigator navigator_{document_, settings_, ui_};
};

TEST_F(NavigatorTest, NextAndPreviousWalkTheFolder) {
    open(pictures("walk", {"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(shown(), QStringList{"a.jpg"});
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_EQ(shown(), QStringList{"c.jpg"});
    EXPECT_TRUE(navigator_.MovePage(false, StepKind::Image));
    EXPECT_EQ(shown(), QStringList{"b.jpg"});
    EXPECT_EQ(navigator_.cursor(), 1);
    // One change for each of the three moves; the opening page went through the document and is
    // not counted.
    EXPECT_EQ(ui_.pages, 3);
    EXPECT_TRUE(ui_.messages.isEmpty());
}

struct EndCase {
    const char* name;
    int policy;
    bool noMoveDirWhenMark;
    bool mark;
    Choice answer;  // to "Go to next folder?"
    // What MovePage() returns. It is not the same as a new page: cancelling the question counts as
    // handled and returns true with b.jpg still shown.
    bool moved;
    const char* shown;
    // Calls of askNextFolder(), including those that confirm at once. That is why the policy that
    // goes on without asking has 1 here.
    int asked;
};

class EndOfList : public NavigatorTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfList, FollowsThePolicy) {
    const EndCase& c = GetParam();
    open(pictures("here", {"a.jpg", "b.jpg"}));
    // The name sorts after "here", which makes this the next folder in the search.
    pictures("zz-next", {"n.jpg"});
    settings_.setNumber(NumberSetting::DefaultReachListEndPolicy, c.policy);
    settings_.setFlag(NumberSetting::NoMoveDirWhenMark, c.noMoveDirWhenMark);
    ui_.choice = c.answer;
    ASSERT_TRUE(navigator_.MovePage(true, StepKind::Image));
    ASSERT_EQ(ui_.asked, 0);  // not at the end yet
    if (c.mark) {
        FileList* list = document_.list();
        // at() gives read-only access, so the mark is set directly on b.jpg, the last entry. One
        // mark anywhere in the list is what the setting looks for.
        const_cast<FileListEntry&>(list->at(list->count() - 1)).mark = 1;
    }
    EXPECT_EQ(navigator_.MovePage(true, StepKind::Image), c.moved);
    EXPECT_EQ(shown(), QStringList{c.shown});
    EXPECT_EQ(ui_.asked, c.asked);
    if (c.asked) {
        EXPECT_EQ(ui_.confirmed, c.policy == EndPolicy::NextFolder);
        EXPECT_TRUE(ui_.locksFreeWhileAsking);
    }
    EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join("; ").toStdString();
    // The move leaves the building mark as it found it.
    EXPECT_FALSE(document_.list()->isBuilding());
}

// All cases start on b.jpg, the last image. Repeat wraps to a.jpg without a question, the next
// folder brings n.jpg, and a mark holds the page only when noMoveDirWhenMark is on as well. The
// name in each row becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Policies, EndOfList,
    ::testing::Values(
        EndCase{"NextFolderGoesWithoutAsking", EndPolicy::NextFolder, false, false, Choice::Cancel,
                true, "n.jpg", 1},
        EndCase{"RepeatWrapsToTheFirstViewable", EndPolicy::Repeat, false, false, Choice::Cancel,
                true, "a.jpg", 0},
        EndCase{"NothingToDoStays", EndPolicy::Stay, false, false, Choice::Cancel, false, "b.jpg",
                0},
        EndCase{"AskedGo", EndPolicy::Ask, false, false, Choice::Go, true, "n.jpg", 1},
        EndCase{"AskedRepeatWraps", EndPolicy::Ask, false, false, Choice::Repeat, true, "a.jpg", 1},
        EndCase{"AskedCancelStaysAndCountsAsDone", EndPolicy::Ask, false, false, Choice::Cancel,
                true, "b.jpg", 1},
        EndCase{"AMarkStopsTheRepeat", EndPolicy::Repeat, true, true, Choice::Cancel, false,
                "b.jpg", 0},
        EndCase{"AMarkStopsTheNextFolder", EndPolicy::NextFolder, true, true, Choice::Cancel, false,
                "b.jpg", 0},
        EndCase{"AMarkIsIgnoredWhenNotAsked", EndPolicy::Repeat, false, true, Choice::Cancel, true,
                "a.jpg", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, NextFolderEntersASubfolderFirst) {
    settings_.setNumber(NumberSetting::DefaultReachListEndPolicy, EndPolicy::NextFolder);
    const QString root = pictures("tree/root", {"r.jpg"});
    pictures("tree/root/sub", {"s.jpg"});
    pictures("tree/zz-sibling", {"z.jpg"});
    open(root);
    // r.jpg is the only image in root, so this image step is already at the end and turns into a
    // folder search, which goes down into sub before it looks at the sibling.
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_EQ(shown(), QStringList{"s.jpg"});
    EXPECT_EQ(containerName(), "tree/root/sub");
    // sub has no folders below it, so the search climbs out of root and reaches zz-sibling.
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Folder));
    EXPECT_EQ(shown(), QStringList{"z.jpg"});
    EXPECT_EQ(navigator_.cursor(), 0);
}

TEST_F(NavigatorTest, PreviousFolderLandsOnTheFirstImageOfTheFolderFound) {
    pictures("back/A", {"a1.jpg", "a2.jpg", "a3.jpg"});
    open(pictures("back/B", {"b.jpg"}));
    EXPECT_TRUE(navigator_.MovePage(false, StepKind::Folder));
    // Going back does not mean starting from the end: the page is a1.jpg and not a3.jpg.
    EXPECT_EQ(shown(), QStringList{"a1.jpg"});
    EXPECT_TRUE(ui_.confirmed);  // the folder command does not ask
}

TEST_F(NavigatorTest, AFolderOfBrokenFilesLeavesTheOldPageWithOneMessage) {
    open(pictures("broken/good", {"fine.jpg"}));
    broken("broken/zz-bad/bad1.jpg");
    broken("broken/zz-bad/bad2.jpg");
    // The folder is found, but neither file in it can be shown. The move fails as a whole, with
    // one message for the folder instead of one for each file.
    EXPECT_FALSE(navigator_.MovePage(true, StepKind::Folder));
    EXPECT_EQ(shown(), QStringList{"fine.jpg"});
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages.front().contains("zz-bad")) << ui_.messages.front().toStdString();
    EXPECT_EQ(ui_.pages, 0);
}

TEST_F(NavigatorTest, AnAnswerAboutAPageNoLongerShownIsDropped) {
    settings_.setNumber(NumberSetting::DefaultReachListEndPolicy, EndPolicy::Ask);
    ui_.choice = Choice::Repeat;
    // A single image puts the first move at the end of the list, where the question is asked.
    open(pictures("first", {"a.jpg"}));
    const QString other = pictures("other", {"o1.jpg", "o2.jpg"});
    // While the user looks at the dialog another path arrives (a second start hands it over).
    ui_.whileAsking = [&] { ASSERT_TRUE(document_.OpenPath(other)); };
    // The answer is Repeat, but the list it was about has been replaced by then. The move reports
    // false and the newly opened page stays.
    EXPECT_FALSE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_EQ(ui_.asked, 1);
    EXPECT_EQ(shown(), QStringList{"o1.jpg"});  // not wrapped in the list that has gone
}

TEST_F(NavigatorTest, APageMoveWithNothingOnScreenMovesNothing) {
    settings_.setNumber(NumberSetting::DefaultReachListEndPolicy, EndPolicy::Repeat);
    QDir().mkpath(path("nothing/here"));
    open(path("nothing/here"));
    // Repeat would normally wrap to the first image; in an empty folder there is none, so the move
    // fails without a page change or a message.
    EXPECT_FALSE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(ui_.pages, 0);
}

TEST_F(NavigatorTest, ASingleOpenedImageIsListedByTheFirstMove) {
    pictures("single", {"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(document_.OpenPath(path("single/b.jpg")));
    // Opening one file does not list its folder yet. The first move builds the list, finds b.jpg
    // at 1 and goes on to c.jpg at 2.
    ASSERT_EQ(document_.list(), nullptr);
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_EQ(shown(), QStringList{"c.jpg"});
    EXPECT_EQ(navigator_.cursor(), 2);
}

// A file opened by name that cannot be shown: the reason waits for the view, its folder is
// listed with the cursor on it, and the moves go on from its place.
struct UnshownCase {
    const char* name;
    const char* file;
    QByteArray bytes;  // an archive is made and cut short when empty and named .cbz
    bool hideUnknownFiles;
    const char* reason;
    const char* next;
    const char* previous;  // "": the list starts with the file (the end policy stays)
};

class UnshownFile : public NavigatorTest, public ::testing::WithParamInterface<UnshownCase> {};

TEST_P(UnshownFile, IsListedInItsFolderAndTheMovesGoOnFromIt) {
    const UnshownCase& c = GetParam();
    // The settings object is shared by the whole process, so it is changed before the path is
    // opened and the folder gets listed.
    FileListSettings::process().showUnknownFile = !c.hideUnknownFiles;
    const QString folder = pictures("place", {"a.jpg", "m.jpg", "z.jpg"});
    const QString file = folder + "/" + c.file;
    {
        // The inner block closes the file, so its bytes are on disk before the document reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
    }
    // Opening succeeds even though nothing can be shown; the failure is reported through notice()
    // alone.
    ASSERT_TRUE(document_.OpenPath(file));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(document_.notice().startsWith(QString(c.file) + " cannot be shown: "))
        << document_.notice().toStdString();
    EXPECT_TRUE(document_.notice().contains(c.reason)) << document_.notice().toStdString();
    ASSERT_NE(document_.list(), nullptr);
    const int place = document_.list()->IndexOf(fileEntryOf(QFileInfo(file)));
    // This has to hold even while unknown files are hidden, or the moves would have no place to
    // start from.
    ASSERT_GE(place, 0) << "the file is listed";
    // With no page on screen, firstShownPosition() still gives the place of the file that failed,
    // and the cursor is set from it.
    EXPECT_EQ(document_.firstShownPosition(), place);
    navigator_.setCursor(document_.firstShownPosition());

    // A picture "c.*" sorts between a.jpg and m.jpg; an archive before the pictures.
    EXPECT_TRUE(navigator_.MovePage(true, StepKind::Image));
    EXPECT_EQ(shown(), QStringList{c.next});
    EXPECT_TRUE(document_.notice().isEmpty());

    // Opens the file again, so that the backward move starts from the same place as the forward
    // one did.
    ASSERT_TRUE(document_.OpenPath(file));
    navigator_.setCursor(document_.firstShownPosition());
    const bool before = *c.previous != 0;
    // The damaged archive is first in the list. Going back from it meets the Stay policy, returns
    // false and leaves the screen empty.
    EXPECT_EQ(navigator_.MovePage(false, StepKind::Image), before);
    EXPECT_EQ(shown(), before ? QStringList{c.previous} : QStringList{});
}

// With c.jpg the list is a, c, m, z, so its neighbours are m.jpg and a.jpg. c.cbz comes before the
// pictures, so a.jpg follows it and nothing precedes it. Its bytes are given with a length of 8
// because they contain zeros, which would otherwise end the text early.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnshownFile,
    ::testing::Values(UnshownCase{"EmptyPicture", "c.jpg", QByteArray(), false, "the file is empty",
                                  "m.jpg", "a.jpg"},
                      UnshownCase{"DamagedPicture", "c.jpg", QByteArray("\xff\xd8\xff\xe0 cut"),
                                  false, "", "m.jpg", "a.jpg"},
                      UnshownCase{"DamagedArchive", "c.cbz", QByteArray("PK\x03\x04\x14\0\0\0", 8),
                                  false, "the archive is damaged", "a.jpg", ""},
                      UnshownCase{"KindNotTaken", "c.mp4", QByteArray("....ftypisom"), true,
                                  "no decoder takes", "m.jpg", "a.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TwinCase {
    const char* name;
    bool oneWhenWide;
    bool secondWide;
    int moves;  // page moves before looking
    QStringList shown;
};

class TwinPages : public NavigatorTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(TwinPages, ShrinkToOneImageWhenTheyMust) {
    const TwinCase& c = GetParam();
    const QString folder = pictures("twin", {"a.jpg", "c.jpg"});
    // Only b.jpg changes shape: 64 by 48 is wider than high, while the others are 48 by 64.
    if (c.secondWide)
        pictures("twin", {"b.jpg"}, 64, 48);
    else
        pictures("twin", {"b.jpg"});
    // Both page settings are made before the folder is opened, so the first page is already built
    // with them.
    document_.setImagesPerPage(2);
    document_.setOneImageWhenWide(c.oneWhenWide);
    open(folder);
    // The result is not checked, since only the page that is finally shown matters.
    for (int i = 0; i < c.moves; ++i) navigator_.MovePage(true, StepKind::Image);
    EXPECT_EQ(shown(), c.shown);
}

// Two images per page turn a, b, c into the pages a b and c, so one move leaves c.jpg alone. A
// wide b.jpg splits the first pair only when oneWhenWide is set.
INSTANTIATE_TEST_SUITE_P(
    Table, TwinPages,
    ::testing::Values(TwinCase{"TwoAtTheStart", false, false, 0, {"a.jpg", "b.jpg"}},
                      TwinCase{"OneAtTheEndOfTheList", false, false, 1, {"c.jpg"}},
                      TwinCase{"OneWhenTheSecondIsWide", true, true, 0, {"a.jpg"}},
                      TwinCase{"WideIsFineWhenNotAsked", false, true, 0, {"a.jpg", "b.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, OneImageMovesShiftThePair) {
    document_.setImagesPerPage(2);
    open(pictures("shift", {"a.jpg", "b.jpg", "c.jpg"}));
    // The pair moves by one image and not by a whole page: a b becomes b c, and the step back
    // restores a b.
    EXPECT_TRUE(navigator_.MoveOneImage(true));
    EXPECT_EQ(shown(), (QStringList{"b.jpg", "c.jpg"}));
    EXPECT_TRUE(navigator_.MoveOneImage(false));
    EXPECT_EQ(shown(), (QStringList{"a.jpg", "b.jpg"}));
}

struct SlideshowCase {
    const char* name;
    int endPolicy;  // AutoSlideShowEndListPolicy
    // What SlideshowStep() returns at the end of the list; false tells the caller to stop.
    bool goesOn;
    const char* shown;
};

class SlideshowEnd : public NavigatorTest, public ::testing::WithParamInterface<SlideshowCase> {};

TEST_P(SlideshowEnd, AtTheEndOfTheList) {
    const SlideshowCase& c = GetParam();
    settings_.setNumber(NumberSetting::AutoSlideShowEndListPolicy, c.endPolicy);
    settings_.setNumber(NumberSetting::DefaultReachListEndPolicy,
                        EndPolicy::Stay);  // the slideshow repeats anyway
    pictures("show", {"a.jpg", "b.jpg"});
    broken("show/c.txt");  // not a picture: the step passes over it
    open(path("show"));
    EXPECT_TRUE(navigator_.SlideshowStep());
    EXPECT_EQ(shown(), QStringList{"b.jpg"});
    // c.txt follows b.jpg but is no picture, so this step reaches the end. RepeatList wraps to
    // a.jpg and returns true; EndSlideshow keeps b.jpg and returns false.
    EXPECT_EQ(navigator_.SlideshowStep(), c.goesOn);
    EXPECT_EQ(shown(), QStringList{c.shown});
    // The end of a slideshow is settled by its own policy, so the folder question does not come
    // up.
    EXPECT_EQ(ui_.asked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, SlideshowEnd,
    ::testing::Values(
        SlideshowCase{"GoesOnFromTheStart", SlideshowEndPolicy::RepeatList, true, "a.jpg"},
        SlideshowCase{"EndsWhenItWraps", SlideshowEndPolicy::EndSlideshow, false, "b.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, ParentFolderPutsTheCursorOnTheFolderLeft) {
    const QString child = pictures("up/child", {"c.jpg"});
    pictures("up", {"p.jpg"});
    open(child);
    navigator_.GotoParent();
    EXPECT_EQ(containerName(), "up");
    const FileList* list = document_.list();
    ASSERT_NE(list, nullptr);
    // A cursor of -1 would mean no entry, so it is ruled out before it is used as an index.
    ASSERT_GE(navigator_.cursor(), 0);
    EXPECT_EQ(list->at(navigator_.cursor()).name, "child");
    // Opening the entry under the cursor goes back in; files only leaves a folder alone.
    navigator_.OpenAtCursor(false, true);
    EXPECT_EQ(containerName(), "up");
    navigator_.OpenAtCursor(false, false);
    EXPECT_EQ(shown(), QStringList{"c.jpg"});
}

TEST_F(NavigatorTest, OpenAtCursorShowsAnImageWhateverTheEndRule) {
    open(pictures("cursor", {"a.jpg", "b.jpg", "c.jpg"}));
    // From 0 this would reach 5, but the list ends at position 2.
    navigator_.MoveCursor(5);  // clamped to the last entry
    EXPECT_EQ(navigator_.cursor(), 2);
    // c.jpg is the last entry and the policy is Stay, yet it is shown: opening at the cursor goes
    // straight to the entry and is not a step past an end.
    navigator_.OpenAtCursor(false, true);
    EXPECT_EQ(shown(), QStringList{"c.jpg"});
    navigator_.MoveCursor(-1);
    navigator_.OpenAtCursor(false, false);
    EXPECT_EQ(shown(), QStringList{"b.jpg"});
    // At least one redraw for each of the two cursor moves, which change what the file list shows
    // without changing the page.
    EXPECT_GE(ui_.redraws, 2);
}

TEST_F(NavigatorTest, ImageStepsHideThePanelsUnlessAMouseTriggerFiredOverThem) {
    open(pictures("panels", {"a.jpg", "b.jpg", "c.jpg"}));
    // The last argument says that a mouse trigger caused the step. The panels then keep their
    // level of 255, while the same step without it takes them to 0.
    ASSERT_TRUE(navigator_.MovePage(true, StepKind::Image, true));
    EXPECT_EQ(ui_.panelLevel, 255);
    ASSERT_TRUE(navigator_.MovePage(true, StepKind::Image, false));
    EXPECT_EQ(ui_.panelLevel, 0);
    // Opening at the cursor brings them back first; from a key it hides them again.
    navigator_.setCursor(0);
    // The panels are at 0 after the step before. They are raised to 255 first, and the mouse
    // trigger then leaves them there.
    navigator_.OpenAtCursor(true, false);
    EXPECT_EQ(ui_.panelLevel, 255);
    navigator_.setCursor(1);
    navigator_.OpenAtCursor(false, false);
    EXPECT_EQ(ui_.panelLevel, 0);
    EXPECT_EQ(shown(), QStringList{"b.jpg"});
}

TEST_F(NavigatorTest, TheCursorRowFollowsMovesWithinThePage) {
    // Three rows to a page, so cursorRow() runs from 0 to 2.
    settings_.setNumber(NumberSetting::FileListColumn, 3);
    QStringList names;
    for (char c = 'a'; c <= 'h'; ++c) names << QString(QChar(c)) + ".jpg";
    open(pictures("rows", names));
    navigator_.setCursor(0);  // without keeping the row: the page starts above the list
    navigator_.MoveCursor(1);
    EXPECT_EQ(navigator_.cursor(), 1);
    EXPECT_EQ(navigator_.cursorRow(), 2);  // the initial row 4 is cut to the page's last row
    navigator_.MoveCursor(3);
    // The cursor goes from 1 to 4. Row 2 plus 3 would be 5, beyond the page, so the list scrolls
    // and the row stays at 2.
    EXPECT_EQ(navigator_.cursorRow(), 2);
    navigator_.MoveCursor(-3);
    EXPECT_EQ(navigator_.cursor(), 1);
    // Row 2 minus 3 would be above the page, so the list scrolls back and the cursor lands on the
    // top row.
    EXPECT_EQ(navigator_.cursorRow(), 0);
}

TEST_F(NavigatorTest, AMoveTakesTheSoundAndEffectOfTheLibraryEntryItLeaves) {
    const QString folder = pictures("library", {"a.jpg", "b.jpg", "c.jpg"});
    // Used when the entry that is left has no sound of its own, as with b.jpg and c.jpg.
    settings_.setString(platform::StringSetting::SlideSEWaveFilePath, "/sounds/default.wav");
    FileList library;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        FileListEntry entry = fileEntryOf(QFileInfo(folder + "/" + name));
        if (entry.name == u"a.jpg") {
            entry.useSound = 1;
            entry.sound = "/sounds/a.wav";
            entry.useEffect = 1;
            entry.effect = 9;
        }
        if (entry.name == u"c.jpg") {
            entry.useEffect = 1;
            entry.effect = -1;
        }
        library.Add(entry);
    }
    ASSERT_TRUE(library.Save(path("set.tfl")));
    // Keeps the entries in the order in which the library stores them.
    FileListSettings::process().sortWhenOpenTfl = false;
    open(path("set.tfl"));

    struct Step {
        bool forward;
        const char* sound;
        bool hasEffect;
        // Looked at only when hasEffect is true.
        int effect;
        const char* shown;
    };
    // Forward the image left is the first on screen, backward the last.
    for (const Step& step : {Step{true, "/sounds/a.wav", true, 9, "b.jpg"},
                             Step{true, "/sounds/default.wav", false, 0, "c.jpg"},
                             Step{false, "/sounds/default.wav", true, -1, "b.jpg"}}) {
        // Cleared for each step, so that the checks below see this move alone.
        ui_.sounds.clear();
        ui_.changes.clear();
        ASSERT_TRUE(navigator_.MovePage(step.forward, StepKind::Image));
        EXPECT_EQ(shown(), QStringList{step.shown});
        EXPECT_EQ(ui_.sounds, QStringList{step.sound});
        ASSERT_EQ(ui_.changes.size(), 1u);
        EXPECT_TRUE(ui_.changes[0].transition);
        EXPECT_EQ(ui_.changes[0].forward, step.forward);
        EXPECT_EQ(ui_.changes[0].entryHasEffect, step.hasEffect) << step.shown;
        if (step.hasEffect) {
            EXPECT_EQ(ui_.changes[0].entryEffect, step.effect);
        }
    }
    // The open at the file-list cursor shows its page without a transition.
    ui_.changes.clear();
    navigator_.setCursor(0);
    navigator_.OpenAtCursor(false, false);
    // One change is still reported, so the view learns of the new page although it is told to use
    // no transition.
    ASSERT_EQ(ui_.changes.size(), 1u);
    EXPECT_FALSE(ui_.changes[0].transition);
}

}  // namespace
}  // namespace tesuvo::filelist
