// The commands on marked files: marking the images on screen or the entry under the file-list
// cursor, moving the marked files to the trash, and starting another program on the files. The
// rules are the document's and filelist/MarkedFiles; this file asks and tells the user.
#include "display/ImageView.h"
#include "display/WaitCursor.h"

#include "decode/MemberExtraction.h"
#include "platform/IdleSuspension.h"
#include "platform/StringTable.h"
#include "platform/Trash.h"

#include <QMessageBox>
#include <QProcess>

namespace tesuvo::display {

// Shared end of both marking commands. haveList is what ToggleMarks() returned: false means there
// was no list to mark in, so the user is told and nothing is redrawn.
void ImageView::marksChanged(bool haveList) {
    if (!haveList) {
        navigatorUi_->showMessage(platform::loadStringOr(154, "Please show the file list"));
        return;
    }
    update();
}

void ImageView::MarkDisplayed() {
    marksChanged(document_.ToggleMarks(document_.shownPositions()));
}

void ImageView::MarkAtCursor() {
    marksChanged(document_.ToggleMarks({navigator_->cursor()}));
}

// Counts the marks first, so that with none set nothing is asked or moved. The list lock covers
// only the count; the trashing goes through the document afterwards.
void ImageView::DeleteMarked(bool confirm) {
    int marked = 0;
    {
        const std::lock_guard list(document_.listLock());
        const filelist::FileList* current = document_.list();
        if (!current) {
            navigatorUi_->showMessage(platform::loadStringOr(154, "Please show the file list"));
            return;
        }
        for (const filelist::FileListEntry& entry : current->entries()) marked += entry.mark;
    }
    if (marked == 0) return;
    // The question comes before any list lock: its event loop draws, and drawing reads the list.
    if (confirm) {
        const platform::IdleWorkSuspension holdIdleWork;
        // Any answer but Yes, closing the box included, leaves the files and their marks as they
        // are.
        if (QMessageBox::question(window(), QStringLiteral("Tesuvo"),
                                  tr("Move %n marked file(s) to the trash?", nullptr, marked)) !=
            QMessageBox::Yes)
            return;
    }
    // Read only after the question has closed, so the document gets the cursor as it is when the
    // files go.
    const int cursor = navigator_->cursor();
    trashAndShowNext([this, cursor](const filelist::TrashFunction& trash) {
        return document_.TrashMarked(cursor, trash);
    });
}

// Works on the paths given, whatever is marked, and asks no question. Capturing paths by reference
// holds because trashAndShowNext() calls the function before it returns.
void ImageView::TrashFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const int cursor = navigator_->cursor();
    trashAndShowNext([this, &paths, cursor](const filelist::TrashFunction& trash) {
        return document_.TrashFiles(paths, cursor, trash);
    });
}

// run does the document's part and is handed the function that moves one path to the trash. That
// function's bool tells the document whether the file went, while the reasons for failures gather
// here for one message at the end.
void ImageView::trashAndShowNext(
    const std::function<filelist::Document::TrashResult(const filelist::TrashFunction&)>& run) {
    QStringList reasons;
    filelist::Document::TrashResult result;
    {
        // The scope ends before the messages below, so the wait cursor does not stay up while they
        // wait for the user.
        const WaitCursor busy;
        result = run([&reasons](const QString& path) {
            const platform::TrashOutcome outcome = platform::moveToTrash(path);
            if (!outcome.moved) reasons << outcome.reason;
            return outcome.moved;
        });
    }
    if (result.refusedInArchive > 0)
        navigatorUi_->showMessage(platform::loadStringOr(
            141, "Files and folders inside an archive cannot be moved to the trash."));
    if (!reasons.isEmpty())
        navigatorUi_->showMessage(
            tr("These files could not be moved to the trash and stay in the list:\n") +
            reasons.join(u'\n'));
    // The document answers with the cursor for the list as it is after the removal. It is set
    // first because OpenAtCursor() works from it.
    navigator_->setCursor(result.cursor);
    // The entry under the cursor is shown (a folder, archive or library is not opened); with
    // nothing left from the cursor on, nothing new is shown.
    if (result.cursor >= 0) navigator_->OpenAtCursor(false, true);
    update();
    emit pageChanged();
}

// Splits the parameters into words, replaces the placeholders in them and runs the first resulting
// word with the others as its arguments. When asynchronous is false the call returns only once the
// program has ended.
void ImageView::ExecApplication(bool asynchronous, const QString& parameters) {
    if (parameters.isEmpty()) return;
    const std::optional<QStringList> words = filelist::splitParameters(parameters);
    if (!words) return;  // an invalid escape: nothing runs
    std::optional<QStringList> arguments;
    {
        filelist::PlaceholderSource source;
        {
            // The load lock is released before the list lock is taken below, so this function does
            // not hold both at once. Slots that have not finished loading are left out.
            const std::lock_guard load(document_.loadLock());
            for (int ring : document_.displayedSlots())
                if (document_.slot(ring).loaded())
                    source.displayed.push_back(document_.slot(ring).entry());
        }
        source.cursor = navigator_->cursor();
        // Another program cannot open a path inside an archive, so the member is extracted and the
        // path of the copy is used. No value tells the expansion that the extraction failed.
        source.memberCopy = [](const filelist::FileListEntry& entry) -> std::optional<QString> {
            filelist::FileListEntry copy;
            if (!decode::ExtractMemberOnce(entry, copy)) return std::nullopt;
            return copy.fullPath();
        };
        // Held through the expansion, which works on the list by pointer, and released before a
        // message is shown or a program runs.
        const std::lock_guard list(document_.listLock());
        source.list = document_.list();
        arguments = filelist::expandPlaceholders(*words, source);
    }
    if (!arguments) {
        navigatorUi_->showMessage(platform::loadStringOr(154, "Please show the file list"));
        return;
    }
    // Needed before front(), which must not be called on an empty list.
    if (arguments->isEmpty()) return;
    // An argument vector, searched for on PATH; no shell is ever involved.
    const QString program = arguments->front();
    const QStringList rest = arguments->mid(1);
    bool started = false;
    if (asynchronous) {
        // A detached program lives on when the viewer quits; the answer says only whether it
        // started.
        started = QProcess::startDetached(program, rest);
    } else {
        QProcess process;
        // The program's output goes straight to the viewer's own output and error streams instead
        // of being buffered in the QProcess.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, rest);
        // -1 means no time limit. The wait for the end is also needed because the QProcess is
        // local, and its destructor kills a program that still runs.
        started = process.waitForStarted(-1);
        if (started) process.waitForFinished(-1);
    }
    if (!started)
        navigatorUi_->showMessage(platform::loadStringOr(445, "The program could not be started.") +
                                  u'\n' + filelist::quotedCommandLine(*arguments));
}

// Gathers the marked files or, when that gives no path, the entry under the cursor. paths holds
// everything the menu acts on; extracted repeats those of them that are copies taken out of an
// archive, so the receiver can tell them apart.
void ImageView::ShowFileContextMenu(bool mouseTrigger) {
    if (panels_.fade.level() < PanelFade::kFull) {
        panels_.fade.showFully();
        update();
    }
    QStringList paths, extracted;
    const auto add = [&](const filelist::FileListEntry& entry) {
        if (!entry.isArchiveMember()) {
            paths << entry.fullPath();
            return;
        }
        filelist::FileListEntry copy;
        // A member that cannot be extracted is left out, and the menu covers the rest.
        if (!decode::ExtractMemberOnce(entry, copy)) return;
        paths << copy.fullPath();
        extracted << copy.fullPath();
    };
    {
        // The block releases the list before RedrawNow() below, since drawing reads the list.
        const std::lock_guard list(document_.listLock());
        if (const filelist::FileList* current = document_.list())
            for (const filelist::FileListEntry& entry : current->entries())
                if (entry.mark) add(entry);
    }
    if (paths.isEmpty()) {
        if (mouseTrigger && overlay_) {
            // No value means there is no widget at the pointer, and the menu goes on as it does
            // for a widget that agrees.
            const std::optional<bool> widget = overlay_->contextMenuAt(clientPointer());
            if (widget && !*widget) return;  // the widget there declined
        }
        RedrawNow();
        const std::lock_guard list(document_.listLock());
        const filelist::FileList* current = document_.list();
        const int cursor = navigator_->cursor();
        if (current && cursor >= 0 && cursor < current->count()) add(current->at(cursor));
    }
    if (paths.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // cursorRowPoint is in device pixels while mapToGlobal() takes logical ones: at a ratio of
    // 1.5, a row at 300 becomes 200.
    const QPoint at = mouseTrigger ? QCursor::pos()
                                   : mapToGlobal(QPoint(int(panels_.cursorRowPoint.x() / ratio),
                                                        int(panels_.cursorRowPoint.y() / ratio)));
    emit fileMenuRequested(paths, extracted, at);
}

}  // namespace tesuvo::display
