// Commands on marked files in a real view: marks from the commands, a program started on the
// marked files, the message for a program that cannot start, and the trash.
#include "ViewerHarness.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace tesuvo::display {
namespace {

using namespace harness;
using commands::CommandId;

// Makes a folder of three pictures and returns its path without a trailing slash. Each picture is
// written under a tmp- name and then renamed into place. Whatever already has the final name is
// removed first, because QFile::rename does not overwrite.
QString writeFolder(const QString& name) {
    const QString folder = home() + "/" + name;
    QDir().mkpath(folder);
    for (const char* picture : {"a.png", "b.png", "c.png"}) {
        const QString written = writeHalves(QString("tmp-") + picture, 32, 24, kRed, kBlue, false);
        QFile::remove(folder + "/" + picture);
        EXPECT_TRUE(QFile::rename(written, folder + "/" + picture));
    }
    return folder;
}

// The text of the next message box, which is closed.
QString nextMessage(const std::function<void()>& action) {
    QString text;
    QTimer poll;
    poll.setInterval(5);
    // The box runs its event loop inside the action, so this timer fires while the action is still
    // waiting. Closing the box ends that loop and lets the action return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->close();
        }
    });
    // Must start before the action, which does not come back until the box is closed. If no box
    // appears, the returned text stays empty.
    poll.start();
    action();
    return text;
}

TEST(MarkedFilesView, AProgramStartsOnTheMarkedFilesAsAnArgumentVector) {
    const QString folder = writeFolder("exec");
    Viewer viewer("DefaultReachListEndPolicy=2\n", QSize(160, 120));
    viewer.open(folder);
    viewer.view().RunCommand(CommandId::MarkDisplayed, 0);  // a.png
    viewer.view().MovePage(true, ImageView::StepKind::Image);
    viewer.view().MovePage(true, ImageView::StepKind::Image);
    viewer.view().RunCommand(CommandId::MarkDisplayed, 0);  // c.png
    const QString target = home() + "/copies";
    // cp accepts several sources only when the target is an existing directory.
    QDir().mkpath(target);
    // Synchronous: the copies exist when the command returns.
    viewer.view().ExecApplication(false, "cp $MF \"" + target + "\"");
    EXPECT_TRUE(QFile::exists(target + "/a.png"));
    EXPECT_TRUE(QFile::exists(target + "/c.png"));
    EXPECT_FALSE(QFile::exists(target + "/b.png"));

    // After two moves the page shown is c.png, so $DF becomes that one path although a.png is
    // marked as well. The message quotes each argument separately.
    const QString message =
        nextMessage([&] { viewer.view().ExecApplication(false, "no-such-program-here $DF"); });
    EXPECT_EQ(message, "The program could not be started.\n\"no-such-program-here\" \"" + folder +
                           "/c.png\"");
}

TEST(MarkedFilesView, MarkedFilesGoToTheTrashAndTheNextEntryIsShown) {
    QTemporaryDir data;
    // Points the desktop trash at a temporary folder, so the user's own trash is left alone and
    // the moved file can be looked up under Trash/files.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString folder = writeFolder("trash");
    Viewer viewer("DefaultReachListEndPolicy=2\n", QSize(160, 120));
    viewer.open(folder);
    viewer.view().RunCommand(CommandId::MarkDisplayed, 0);  // a.png, under the cursor
    viewer.view().RunCommand(CommandId::RecycleMarked, 0);  // without asking
    EXPECT_FALSE(QFile::exists(folder + "/a.png"));
    EXPECT_TRUE(QFile::exists(data.path() + "/Trash/files/a.png"));
    // With a.png gone, b.png takes its place on screen and the list shrinks from three entries to
    // two.
    EXPECT_EQ(viewer.shownNames(), QStringList{"b.png"});
    EXPECT_EQ(viewer.document().list()->count(), 2);
}

TEST(MarkedFilesView, TheFileMenusTrashShowsThePictureThatFollowed) {
    // A fresh home without a trash folder yet.
    QTemporaryDir data;
    // The share folder is not created here, so trashing has to make the data folder itself as well
    // as Trash/files below it.
    qputenv("XDG_DATA_HOME", data.filePath("share").toUtf8());
    const QString folder = writeFolder("menu-trash");
    Viewer viewer("DefaultReachListEndPolicy=2\n", QSize(160, 120));
    viewer.open(folder);
    viewer.view().MovePage(true, ImageView::StepKind::Image);
    ASSERT_EQ(viewer.shownNames(), QStringList{"b.png"});
    // The path is passed directly and nothing is marked. Since b.png is the middle entry, the
    // result tells moving on to c.png from falling back to a.png.
    viewer.view().TrashFiles({folder + "/b.png"});
    EXPECT_FALSE(QFile::exists(folder + "/b.png"));
    EXPECT_TRUE(QFile::exists(data.filePath("share/Trash/files/b.png")));
    EXPECT_EQ(viewer.shownNames(), QStringList{"c.png"});
    EXPECT_EQ(viewer.document().list()->count(), 2);
}

TEST(MarkedFilesView, TheFileMenuIsForTheMarkedFilesElseTheEntryUnderTheCursor) {
    const QString folder = writeFolder("menu");
    Viewer viewer("DefaultReachListEndPolicy=2\n", QSize(160, 120));
    viewer.open(folder);
    // The signal carries two string lists, and the first names the files the menu is for.
    QSignalSpy asked(&viewer.view(), &ImageView::fileMenuRequested);
    viewer.view().RunCommand(CommandId::ContextMenu, 0);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toStringList(), QStringList{folder + "/a.png"});
    EXPECT_TRUE(asked.at(0).at(1).toStringList().isEmpty());

    viewer.view().RunCommand(CommandId::MarkDisplayed, 0);
    viewer.view().MovePage(true, ImageView::StepKind::Image);
    viewer.view().MovePage(true, ImageView::StepKind::Image);
    viewer.view().RunCommand(CommandId::MarkDisplayed, 0);
    // The keyboard's menu key asks too.
    QTest::keyClick(&viewer.view(), Qt::Key_Menu);
    // The spy keeps counting, so the second request is at index 1. The cursor is on c.png, yet
    // a.png is listed too because the marks take precedence.
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(1).at(0).toStringList(),
              (QStringList{folder + "/a.png", folder + "/c.png"}));
}

}  // namespace
}  // namespace tesuvo::display
