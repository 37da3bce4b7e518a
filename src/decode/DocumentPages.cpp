/*
 * Presents a document as an archive whose members are its pages, and finds out how many pages
 * there are. CountPages picks a method by extension, going from the most reliable source to a
 * fallback, and documentPages turns the count into entries. The page number lives only in the
 * member name, so documentPageName and documentPageNumber must agree on its layout. The scanners
 * read raw bytes without interpreting the document, move the device's position, and use 0 for "not
 * found".
 */
#include "decode/DocumentPages.h"

#include "decode/DecoderTables.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace tesuvo::decode {

namespace {

constexpr qint64 kLinearisedBytes = 1024;
constexpr qint64 kChunkBytes = 1 << 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at `from` within `bytes` (stopping at the first non-digit), saturated so
// that a long run of digits cannot overflow; 0 without digits.
int64_t numberAt(const QByteArray& bytes, qsizetype from) {
    int64_t value = 0;
    for (qsizetype i = from; i < bytes.size() && isDigit(bytes[i]); ++i) {
        value = value * 10 + (bytes[i] - '0');
        // Checked after each digit, so value never grows past 999999. The result of 100000 tells
        // "too many" apart from an exact 99999, and clampedCount brings it back to 99999.
        if (value > kMaxDocumentPages) return kMaxDocumentPages + 1;
    }
    return value;
}

int clampedCount(int64_t value) {
    if (value <= 0) return 0;
    return int(std::min<int64_t>(value, kMaxDocumentPages));
}

// Reads up to seven bytes from p without a length, so the caller must make sure they exist. Only A
// to Z are folded, so "/COUNT " matches as well.
bool matchesCountKey(const char* p) {
    static const char kKey[] = "/count ";
    for (int k = 0; k < 7; ++k) {
        char c = p[k];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != kKey[k]) return false;
    }
    return true;
}

}  // namespace

QString documentPageName(const QString& document, int page) {
    // The number is filled into the literal alone, before joining, so a "%1" in the document's own
    // name is left as it is.
    return document + QStringLiteral("%1.bmp").arg(page, 5, 10, QLatin1Char('0'));
}

int documentPageNumber(const filelist::FileListEntry& member) {
    // Takes the digits by position: for the archive "report.pdf" and the member
    // "report.pdf00012.bmp" it reads "00012" from index 10 and returns 12. It does not check that
    // the name begins with the archive's name; isDocumentPage does.
    const QString digits = member.name.mid(member.archive.size(), 5);
    if (digits.size() != 5) return 0;
    int page = 0;
    for (QChar c : digits) {
        // Accepts ASCII digits only; QChar::isDigit would let through digits of other scripts, for
        // which the subtraction gives wrong values.
        if (c < u'0' || c > u'9') return 0;
        page = page * 10 + (c.unicode() - u'0');
    }
    return page;
}

bool isDocumentPage(const filelist::FileListEntry& entry) {
    // The document's name, five digits, ".bmp": nothing more is needed to tell a page.
    return entry.isArchiveMember() && entry.name.size() == entry.archive.size() + 9 &&
           entry.name.startsWith(entry.archive) && entry.name.endsWith(u".bmp") &&
           documentPageNumber(entry) > 0 &&
           isDocumentExtension(filelist::FileListEntry::extensionOf(entry.archive));
}

QString shownName(const filelist::FileListEntry& entry, int pageCount) {
    if (!isDocumentPage(entry)) return entry.leafName();
    const QString page = pageCount > 0
                             ? QStringLiteral("%1/%2").arg(documentPageNumber(entry)).arg(pageCount)
                             : QString::number(documentPageNumber(entry));
    return entry.archive + QStringLiteral(" \u2014 page ") + page;
}

QString shownPath(const filelist::FileListEntry& entry, int pageCount) {
    if (!isDocumentPage(entry)) return entry.displayPath();
    return entry.folder + shownName(entry, pageCount);
}

int scanLinearisedPageCount(QIODevice& file) {
    if (!file.seek(0)) return 0;
    const QByteArray head = file.read(kLinearisedBytes);
    // The bound keeps all three compared bytes inside the data. The first "/N " decides, even when
    // no digits follow it and the answer is 0.
    for (qsizetype i = 0; i + 3 <= head.size(); ++i)
        if (head[i] == '/' && head[i + 1] == 'N' && head[i + 2] == ' ')
            return clampedCount(numberAt(head, i + 3));
    return 0;
}

namespace {

constexpr qint64 kCommentWindow = 64 * 1024;

// The lines of `bytes` that start with `key` (a line starts the data or follows CR or LF), each
// as the text after the key up to the end of its line.
QList<QByteArray> commentValues(const QByteArray& bytes, const QByteArray& key) {
    QList<QByteArray> values;
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
        // Skips a key in the middle of a line. A match at offset 0 counts as a line start, even
        // where the data was cut out of a longer file.
        if (at > 0 && bytes[at - 1] != '\n' && bytes[at - 1] != '\r') continue;
        qsizetype end = at + key.size();
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        values << bytes.mid(at + key.size(), end - at - key.size()).trimmed();
    }
    return values;
}

int countValue(const QByteArray& text) {
    bool ok = false;
    // toInt takes the whole text or nothing, so "12" gives 12 while "12 1" and "(atend)" give 0.
    const int value = text.toInt(&ok);
    return ok ? clampedCount(value) : 0;
}

}  // namespace

PostScriptPageComments scanPostScriptPageComments(QIODevice& file) {
    PostScriptPageComments comments;
    const qint64 size = file.size();
    if (!file.seek(0)) return comments;
    const QByteArray head = file.read(kCommentWindow);
    // A file that fits the window uses the same bytes as head and tail, so its trailer is still
    // searched.
    QByteArray tail = head;
    if (size > kCommentWindow && file.seek(size - kCommentWindow)) tail = file.read(kCommentWindow);

    const QList<QByteArray> declared = commentValues(head, "%%Pages:");
    if (!declared.isEmpty() && declared.front() != "(atend)") {
        comments.declared = countValue(declared.front());
    } else if (!declared.isEmpty()) {
        const QList<QByteArray> trailer = commentValues(tail, "%%Pages:");
        // The last value is taken because in a small file the tail also holds the header's line:
        // the values are then "(atend)" and "12", and 12 is the one wanted.
        if (!trailer.isEmpty()) comments.declared = countValue(trailer.back());
    }
    const QList<QByteArray> pages = commentValues(tail, "%%Page:");
    if (!pages.isEmpty()) {
        // "%%Page: iv 4" splits into "iv" and "4", giving ordinal 4. A label with spaces makes
        // more than two words and leaves 0, so the declared count is not trusted.
        const QList<QByteArray> words = pages.back().simplified().split(' ');
        if (words.size() == 2) comments.lastOrdinal = countValue(words[1]);
    }
    return comments;
}

int scanPdfPageCount(QIODevice& file) {
    if (const int linearised = scanLinearisedPageCount(file)) return linearised;
    // The linearised scan has moved the position, so reading starts over from the beginning.
    if (!file.seek(0)) return 0;
    // Chunk by chunk; each chunk keeps the tail of the one before, so that a key and its digits
    // split between two reads are still found whole.
    constexpr qsizetype kCarry = 32;
    QByteArray window;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray chunk = file.read(kChunkBytes);
        atEnd = chunk.size() < kChunkBytes;
        window += chunk;
        // The last few bytes may be a key whose digits have not been read yet.
        const qsizetype limit = atEnd ? window.size() - 7 : window.size() - kCarry;
        // Before the end, a match has at least 26 bytes after its seven-byte key, enough for the
        // digits of a page count. At the end the limit only ensures one byte after the key. In a
        // very short file the limit is zero or negative and the loop does not run.
        for (qsizetype i = 0; i < limit; ++i)
            if (window[i] == '/' && matchesCountKey(window.constData() + i))
                return clampedCount(numberAt(window, i + 7));
        // Keeps exactly the positions the loop has not tried, so none is skipped or tried twice,
        // and the window stays near one chunk in size.
        if (!atEnd) window = window.right(kCarry);
    }
    return 0;
}

bool CountPages(const QString& path, const QString& extension, int defaultCount,
                const std::function<int(const QString& path)>& askInterpreter, int& count) {
    const QString ext = extension.toLower();
    if (ext == u"eps") {
        // Answered without opening the file, so an EPS succeeds here even when it cannot be read.
        count = 1;
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    count = 0;
    if (ext == u"ps") {
        const PostScriptPageComments comments = scanPostScriptPageComments(file);
        // Comments declaring 12 pages with a last ordinal of 10 give 0 here. The interpreter is
        // then asked, and the declared 12 is used only if that yields nothing.
        count = comments.trustedCount();
        if (count == 0 && askInterpreter) count = clampedCount(askInterpreter(path));  // -1 is 0
        if (count == 0) count = comments.declared;
        if (count == 0) count = 1;
        return true;
    }
    if (ext == u"ai") {
        count = scanLinearisedPageCount(file);
        if (count == 0) count = 1;
        return true;
    }
    if (askInterpreter) {
        const int asked = askInterpreter(path);
        // count is still 0 from above. Returning now keeps the scan and the default count from
        // inventing pages for a document that has none to show.
        if (asked == kUnreadableDocument) return true;  // read, and nothing to show
        count = clampedCount(asked);
    }
    if (count == 0) count = scanPdfPageCount(file);
    // The lower bound of 1 means that a default of 0 or less still gives the document one page.
    if (count == 0) count = std::clamp(defaultCount, 1, kMaxDocumentPages);
    return true;
}

std::vector<filelist::FileListEntry> documentPages(const QString& path, int count) {
    const QFileInfo info(path);
    std::vector<filelist::FileListEntry> pages;
    // A negative count is raised to 0 first; cast to size_t it would ask for an enormous block.
    pages.reserve(size_t(std::max(0, count)));
    // Stops at 99999 because a larger number needs six digits, which documentPageNumber could not
    // read back.
    for (int page = 1; page <= count && page <= kMaxDocumentPages; ++page) {
        filelist::FileListEntry entry;
        entry.folder = info.absolutePath() + u'/';
        entry.archive = info.fileName();
        entry.setName(documentPageName(info.fileName(), page));
        entry.size = info.size();
        entry.time = info.lastModified().toSecsSinceEpoch();
        pages.push_back(std::move(entry));
    }
    return pages;
}

}  // namespace tesuvo::decode
