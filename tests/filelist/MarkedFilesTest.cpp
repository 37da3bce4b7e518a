// Marked files: the parameter words of "Exec application", the placeholders they expand to, and
// moving marked files to the trash with the list and cursor that follow.
#include "filelist/Document.h"
#include "filelist/MarkedFiles.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

FileListEntry entry(const QString& folder, const QString& name, bool marked,
                    const QString& archive = {}) {
    FileListEntry e;
    e.folder = folder;
    e.archive = archive;
    e.setName(name);
    e.mark = marked;
    return e;
}

// A space ends a word, and quotes hold a word with spaces together. A bar makes the next quote or
// bar literal, so a|"b becomes a"b and a||b becomes a|b. Two spaces in a row give an empty word,
// and a bar before another character, as in |x, makes the whole text invalid.
TEST(MarkedFiles, ParameterTextSplitsIntoWords) {
    struct Case {
        const char* text;
        std::optional<QStringList> words;
    };
    for (const Case& c : {
             Case{"viewer $MF", QStringList{"viewer", "$MF"}},
             Case{"\"my viewer\" --x $F", QStringList{"my viewer", "--x", "$F"}},
             Case{"echo a|\"b", QStringList{"echo", "a\"b"}},
             Case{"echo a||b", QStringList{"echo", "a|b"}},
             Case{"echo  two", QStringList{"echo", "", "two"}},
             Case{"echo |x", std::nullopt},
         }) {
        EXPECT_EQ(splitParameters(QString::fromUtf8(c.text)), c.words) << c.text;
    }
}

TEST(MarkedFiles, PlaceholdersBecomePaths) {
    FileList list;
    for (const FileListEntry& e :
         {entry("/d/", "a.jpg", false), entry("/d/", "b.jpg", true), entry("/d/", "c jpg", true),
          entry("/d/", "in/m.jpg", true, "z.zip"), entry("/d/", "in/bad.jpg", true, "z.zip")})
        list.Add(e);
    list.FinishChanges();
    // Folder "/" and name "d" join to "/d", which is what $P gives while this folder is listed.
    list.setContainer(entry("/", "d", false));
    PlaceholderSource source;
    source.list = &list;
    source.cursor = 0;
    source.displayed = {entry("/d/", "a.jpg", false), entry("/d/", "b.jpg", true)};
    // Stands in for extracting an archive member to a temporary file. It is needed for members
    // only, since plain files have a path of their own.
    source.memberCopy = [](const FileListEntry& e) -> std::optional<QString> {
        if (e.name == u"in/bad.jpg") return std::nullopt;  // cannot be extracted: no argument
        return "/tmp/copy/" + e.name;
    };
    const auto expand = [&](const QString& text) {
        // Taking the value without a test is fine here because every text passed to expand()
        // splits.
        return expandPlaceholders(*splitParameters(text), source);
    };
    // Expansion comes after splitting, so the path with a space stays one argument. The member
    // that could not be extracted just drops out, and the command still goes ahead with the rest.
    EXPECT_EQ(expand("viewer $MF"),
              (QStringList{"viewer", "/d/b.jpg", "/d/c jpg", "/tmp/copy/in/m.jpg"}));
    // $F is the entry at the cursor and $DF the displayed pages, so a.jpg appears twice.
    EXPECT_EQ(expand("viewer $F $DF"), (QStringList{"viewer", "/d/a.jpg", "/d/a.jpg", "/d/b.jpg"}));
    // Only a whole word counts as a placeholder: $P2 is passed on as it stands.
    EXPECT_EQ(expand("ls $P $P2"), (QStringList{"ls", "/d", "$P2"}));

    FileList unmarked;
    unmarked.Add(entry("/d/", "a.jpg", false));
    unmarked.FinishChanges();
    // The container kinds: a folder, an archive, a library; a container inside an archive none.
    for (const auto& [container, expected] :
         {std::pair{entry("/p/", "x.zip", false), QStringList{"/p/x.zip"}},
          std::pair{entry("/p/", "set.tfl", false), QStringList{"/p/set.tfl"}},
          std::pair{entry("/p/", "inner.zip", false, "outer.zip"), QStringList{}}}) {
        unmarked.setContainer(container);
        source.list = &unmarked;
        // The container inside outer.zip has no path of its own, so $P gives an empty list. That
        // differs from the missing value below, which stops the command.
        EXPECT_EQ(expand("$P"), expected) << container.name.toStdString();
    }
    // Nothing marked: $MF is the entry under the cursor.
    EXPECT_EQ(expand("viewer $MF"), (QStringList{"viewer", "/d/a.jpg"}));
    // Without a list a placeholder ends the command; plain words need none.
    source.list = nullptr;
    EXPECT_EQ(expand("viewer $F"), std::nullopt);
    EXPECT_EQ(expand("viewer --help"), (QStringList{"viewer", "--help"}));
    EXPECT_EQ(quotedCommandLine({"my viewer", "/d/a.jpg"}),
              QStringLiteral("\"my viewer\" \"/d/a.jpg\""));
}

// Opens a real folder of four files, so positions 0 to 3 are a.jpg to d.jpg. Tests pass their own
// trash function to the document, which makes refusals easy to produce and keeps the files out of
// the user's trash.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        document_.SetDisplayReady();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            QFile file(dir_.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        ASSERT_TRUE(document_.OpenPath(dir_.path(), false));
    }
    // Toggles, so naming a file that is already marked would clear its mark.
    void mark(std::initializer_list<const char*> names) {
        std::vector<int> positions;
        for (const char* name : names)
            positions.push_back(document_.list()->IndexOf(entry(dir_.path() + "/", name, false)));
        ASSERT_TRUE(document_.ToggleMarks(positions));
    }
    QStringList listed() {
        QStringList names;
        for (const FileListEntry& e : document_.list()->entries())
            names << e.name + (e.mark ? "*" : "");
        return names;
    }

    QTemporaryDir dir_;
    Document document_;
};

TEST_F(TrashTest, TrashedFilesLeaveTheListAndRefusedOnesStayMarked) {
    mark({"b.jpg", "c.jpg"});
    QStringList asked;
    // The first argument is the cursor position. The function is called with one path at a time in
    // list order, and its answer decides whether that entry leaves the list.
    const auto result = document_.TrashMarked(1, [&](const QString& path) {
        asked << QFileInfo(path).fileName();
        return !path.endsWith("c.jpg");  // the trash refuses c.jpg
    });
    EXPECT_EQ(asked, (QStringList{"b.jpg", "c.jpg"}));
    EXPECT_EQ(result.trashed, 1);
    EXPECT_EQ(result.notTrashed.size(), 1);
    EXPECT_EQ(listed(), (QStringList{"a.jpg", "c.jpg*", "d.jpg"}));
    // The cursor was on b.jpg: it goes to the first entry from there that stays, d.jpg.
    EXPECT_EQ(result.cursor, 2);
}

TEST(MarkedFiles, FoldersAndArchiveMembersAreNeverTrashed) {
    FileList list;
    FileListEntry folder = entry("/d/", "sub", true);
    folder.kind = FileListEntry::Folder;
    for (const FileListEntry& e :
         {folder, entry("/d/", "in/m.jpg", true, "z.zip"), entry("/d/", "a.jpg", true)})
        list.Add(e);
    list.FinishChanges();
    // Planning touches no files, so made-up paths will do. The three marked entries give one path
    // and two refusals.
    const TrashPlan plan = planTrash(list, 0);
    EXPECT_EQ(plan.paths, QStringList{"/d/a.jpg"});
    EXPECT_EQ(plan.refused, 2);
    EXPECT_EQ(plan.stayPosition, 0);  // the folder stays in the list
}

TEST_F(TrashTest, EverythingFromTheCursorOnTrashedLeavesNoCursor) {
    mark({"c.jpg", "d.jpg"});
    const auto result = document_.TrashMarked(2, [](const QString&) { return true; });
    EXPECT_EQ(listed(), (QStringList{"a.jpg", "b.jpg"}));
    // The cursor is not moved back to b.jpg: with nothing left at or after position 2, there is no
    // cursor.
    EXPECT_EQ(result.cursor, -1);
}

TEST_F(TrashTest, FilesChosenInTheMenuGoAndTheCursorStaysOnTheEntryAfterThem) {
    mark({"d.jpg"});  // marks play no part: the menu names the files
    QStringList asked;
    const auto result =
        document_.TrashFiles({dir_.filePath("b.jpg")}, 1, [&asked](const QString& path) {
            asked << path;
            return true;
        });
    EXPECT_EQ(asked, QStringList{dir_.filePath("b.jpg")});
    EXPECT_EQ(listed(), (QStringList{"a.jpg", "c.jpg", "d.jpg*"}));
    // b.jpg was at 1, so c.jpg moves up from 2 into its place.
    EXPECT_EQ(result.cursor, 1);  // c.jpg
}

TEST_F(TrashTest, TheRealTrashTakesALinkItselfNeverItsTarget) {
    QTemporaryDir data;
    // Sends the trash to a temporary folder, so the test does not fill the user's own and can look
    // at what arrived.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ASSERT_TRUE(QFile::link(dir_.filePath("a.jpg"), dir_.filePath("e-link.jpg")));
    // The folder was listed in SetUp() before the link existed, so it has to be opened again
    // before the link can be marked.
    ASSERT_TRUE(document_.OpenPath(dir_.path(), false));
    mark({"e-link.jpg"});
    const auto result = document_.TrashMarked(
        0, [](const QString& path) { return platform::moveToTrash(path).moved; });
    EXPECT_EQ(result.trashed, 1) << result.notTrashed.join(", ").toStdString();
    // isSymLink() looks at the link itself. Together with the next check this shows that the link
    // went and its target stayed.
    EXPECT_FALSE(QFileInfo(dir_.filePath("e-link.jpg")).isSymLink());
    EXPECT_TRUE(QFile::exists(dir_.filePath("a.jpg")));
    EXPECT_EQ(QDir(data.path() + "/Trash/files").entryList(QDir::Files | QDir::System),
              QStringList{"e-link.jpg"});
}

}  // namespace
}  // namespace tesuvo::filelist
