#pragma once

#include "platform/FileListEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tesuvo::decode {

// Document pages through Ghostscript. Every run happens in a process of its own (the program
// "tesuvo-gs" beside the viewer, which loads the library), one at a time, and is ended when it
// takes longer than the deadline: a document that loops or waits can then only cost that long.
// Any thread.

struct GhostscriptRun {
    bool ok = false;
    bool ran = false;   // the interpreter ran to its end (it started, loaded and finished in time)
    QByteArray output;  // what the interpreter printed
    QString error;      // why it failed
};
// One run with these arguments (the first is the program name). Waits at most the deadline for
// the run before it, and fails then.
GhostscriptRun RunGhostscript(const QStringList& arguments);

// The arguments that render one page of the document at `documentPath` (extension `extension`)
// into a 24-bit BMP at `outputPath`: 36 dpi without interpolation for a thumbnail, else `dpi`.
QStringList pageRenderArguments(const QString& documentPath, const QString& extension, int page,
                                const QString& outputPath, bool lowResolution, int dpi,
                                bool interpolate);

// The pages of a PDF as Ghostscript's PDF interpreter counts them, in its safe mode with leave
// to read that one file; of a PostScript file (".ps") as many as running it shows. 0 when
// Ghostscript could not be asked (missing, busy, out of time); kUnreadableDocument when it read
// the document and found no page to show (damaged, locked by a password, no page tree), with
// the reason in `problem`.
int CountPagesWithGhostscript(const QString& path, QString* problem = nullptr);

// The page members of a document; none when it has no page that can be shown, with the reason
// in `problem`.
std::vector<filelist::FileListEntry> ListDocumentPages(const QString& path,
                                                       QString* problem = nullptr);

// This thread must never wait for Ghostscript (the GUI thread): a run started on it is traced as
// "ghostscript-on-gui-thread", so that tests can tell.
void MarkInteractiveThread();
// Ends every run under way at once (the program is ending); later runs are not affected.
void AbortGhostscriptRuns();

// Renders the page a member names into a BMP file at `outputPath`; a failed render leaves no
// file. Success needs a bitmap, not only Ghostscript's word.
bool RenderPage(const filelist::FileListEntry& page, const QString& outputPath, bool lowResolution);
// The same through a temporary file, into memory.
bool ReadPageIntoMemory(const filelist::FileListEntry& page, QByteArray& data, bool lowResolution);

// Sets the decoders' document hooks to the above (the file list's own hook is
// ListDocumentPages).
void InstallGhostscriptHooks();

}  // namespace tesuvo::decode
