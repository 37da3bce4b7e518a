#pragma once

#include "platform/FileListEntry.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

namespace tesuvo::decode {

// The pages of a PDF, PostScript, EPS or AI document as members of the document, the way the
// file list shows an archive: page i of "report.pdf" is the member "report.pdf00003.bmp" (the
// document's name, the page in five digits, ".bmp"), rendered by Ghostscript when it is read.

constexpr int kMaxDocumentPages = 99999;
// An interpreter's answer when it read the document and found no page it can show.
constexpr int kUnreadableDocument = -1;
// Each page of a document is a Ghostscript run: when this many pages in a row do not render, the
// rest of the document will not either, and trying them all would take minutes.
constexpr int kDocumentPagesTried = 3;

// The member name of page `page` (1 to 99999) of the document named `document`.
QString documentPageName(const QString& document, int page);
// The page a member names: the five characters after the document's name, as a number; 0 when
// they are not five digits.
int documentPageNumber(const filelist::FileListEntry& member);

// How a user reads an entry's name: a page of a document as "report.pdf — page 3/8" (without
// "/8" when the count is not given), any other entry as its own name.
QString shownName(const filelist::FileListEntry& entry, int pageCount = 0);
// The same with the folder in front: "/docs/report.pdf — page 3/8", else the display path.
QString shownPath(const filelist::FileListEntry& entry, int pageCount = 0);
// Whether the entry is a page of a document (a member named as documentPageName names it).
bool isDocumentPage(const filelist::FileListEntry& entry);

// The page count the bytes of a PDF say, found without interpreting it: the "/N " entry of a
// linearised file within its first 1024 bytes, else the first "/Count " (letters in either
// case) anywhere, read in chunks. 0 when neither is there; otherwise clamped to 1..99999.
int scanPdfPageCount(QIODevice& file);
// Only the linearised entry within the first 1024 bytes (what decides an AI file).
int scanLinearisedPageCount(QIODevice& file);

// What the document structuring comments of a PostScript file say of its pages, read from its
// first and last 64 KiB only. `declared`: the "%%Pages: N" of the header, or of the trailer when
// the header says "(atend)"; `lastOrdinal`: the ordinal of the last "%%Page: label ordinal". 0
// when absent. The count is trusted when both are there and agree.
struct PostScriptPageComments {
    int declared = 0;
    int lastOrdinal = 0;
    int trustedCount() const { return declared > 0 && declared == lastOrdinal ? declared : 0; }
};
PostScriptPageComments scanPostScriptPageComments(QIODevice& file);

// The page count of a document: 1 for EPS; for PostScript the count its comments give when
// they can be trusted, else what `askInterpreter` counts, else the declared count, else 1; for a
// PDF what `askInterpreter` counts (kUnreadableDocument: no pages at all; 0: it could not be
// asked), else the scan, else the default count; for AI the linearised entry, else 1. False when
// the file cannot be opened.
bool CountPages(const QString& path, const QString& extension, int defaultCount,
                const std::function<int(const QString& path)>& askInterpreter, int& count);

// The page members of the document at `path`, each with the document's size and time.
std::vector<filelist::FileListEntry> documentPages(const QString& path, int count);

}  // namespace tesuvo::decode
