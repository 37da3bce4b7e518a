/*
 * Reads and edits an INI file through a cached list of its lines. Each lookup or write first lets
 * refreshLocked compare the file's size and time with the cache, then searches the list for a
 * section and the entries below it; a write changes one line and saves the whole list, or leaves
 * that to the end of the batch. The methods ending in Locked expect mutex_ to be held. Because
 * that mutex is not recursive, public methods built on another public method, such as readString
 * on value, must not lock it themselves.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tesuvo::platform {

namespace {

bool namesEqual(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Values written by the program must stay on one line.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Removes one matching pair of quotes, so a value can keep blanks at its ends: the caller trims
// first, and "' x '" yields " x ". A lone quote is too short to be a pair and stays.
QString unquoted(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

std::optional<int> IniFile::parseNumberPrefix(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The prefix counts only when a hexadecimal digit follows: "0x1F" gives 31, while "0xg" stays
    // decimal and gives 0, stopping at the x.
    if (i + 2 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        isHexDigit(text[i + 2])) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    bool any = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * static_cast<uint32_t>(base) + digit;  // wraps modulo 2^32
        any = true;
    }
    if (!any) return std::nullopt;
    // Negation is done unsigned, where it wraps instead of overflowing: "-1" becomes 4294967295,
    // which the cast turns into -1. Plain "4294967295" gives -1 too.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

void IniFile::beginBatch() {
    std::lock_guard lock(mutex_);
    ++batchDepth_;
}

void IniFile::endBatch() {
    std::lock_guard lock(mutex_);
    // Batches can nest; only the end of the outermost one saves, and only if something was
    // written.
    if (--batchDepth_ > 0 || !unsaved_) return;
    unsaved_ = false;
    saveLocked();
}

void IniFile::refreshLocked() const {
    // Parsing again here would throw away edits that exist only in lines_.
    if (unsaved_) return;  // keep the edits of a running batch
    const QFileInfo info(path_);
    // A missing file gets size -1 and an invalid time, so its absence is cached as well and its
    // later creation shows as a change. The stamp is taken before reading, so a change made in
    // between can still be noticed at the next call.
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    if (loaded_ && size == loadedSize_ && time == loadedTime_) return;

    lines_.clear();
    truncated_ = false;
    crlf_ = false;
    loaded_ = true;
    loadedSize_ = size;
    loadedTime_ = time;

    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = file.read(kMaxFileBytes);
    // A file of exactly kMaxFileBytes is at its end here and remains writable.
    truncated_ = !file.atEnd();
    // With the byte order mark left in, a "[" on the first line would not be the first character
    // and the section would be missed.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        QByteArray raw = bytes.mid(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r')) {
            raw.chop(1);
            // The first line alone decides the ending, which saveLocked then gives to every line,
            // so mixed endings become uniform after a write.
            if (lines_.isEmpty()) crlf_ = true;
        }

        Line line;
        line.raw = raw;
        line.text = decodeLegacyText(raw);
        const QString trimmed = line.text.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            line.kind = Line::Kind::Section;
            // Without a closing bracket the rest of the line is the name. For "[View]", close is 5
            // and the four characters from index 1 are taken.
            line.name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (!trimmed.startsWith(u';')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            // The first "=" separates, so "a=b=c" has the value "b=c"; a line starting with "="
            // has no name and is kept as Other.
            if (eq > 0) {
                line.kind = Line::Kind::Entry;
                line.name = trimmed.left(eq).trimmed();
                line.value = unquoted(trimmed.mid(eq + 1).trimmed());
            }
        }
        lines_.append(std::move(line));
    }
}

// The first of several sections with the same name wins; entries under a later one are not found
// by value or keys.
int IniFile::findSectionLocked(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Kind::Section && namesEqual(lines_[i].name, section)) return i;
    return -1;
}

int IniFile::findEntryLocked(int sectionLine, const QString& key) const {
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section) break;
        if (lines_[i].kind == Line::Kind::Entry && namesEqual(lines_[i].name, key)) return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    const int sectionLine = findSectionLocked(section);
    if (sectionLine < 0) return std::nullopt;
    const int entry = findEntryLocked(sectionLine, key);
    if (entry < 0) return std::nullopt;
    return lines_[entry].value;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
    // The fallback replaces a missing key only, not an empty value, and is cut to the same length.
    return value(section, key).value_or(fallback).left(kStringBufferChars - 1);
}

int IniFile::readNumber(const QString& section, const QString& key, int fallback) const {
    const std::optional<QString> text = value(section, key);
    // An empty value counts as missing here, but text without digits does not: with a fallback of
    // 7, "" gives 7 and "abc" gives 0.
    if (!text || text->isEmpty()) return fallback;
    return parseNumberPrefix(*text).value_or(0);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    // Refreshing first puts the edit on top of what another process last saved instead of
    // overwriting it with an old copy.
    refreshLocked();
    if (truncated_) return false;

    const QString flatValue = oneLine(value);
    int sectionLine = findSectionLocked(section);
    if (sectionLine < 0) {
        // An empty line sets the new section apart unless the file is empty or already ends with a
        // blank line.
        if (!lines_.isEmpty() && !lines_.back().text.trimmed().isEmpty()) lines_.append(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = oneLine(section);
        header.text = u'[' + header.name + u']';
        header.raw = header.text.toUtf8();
        lines_.append(header);
        sectionLine = lines_.size() - 1;
    }

    const int entry = findEntryLocked(sectionLine, key);
    if (entry >= 0) {
        Line& line = lines_[entry];
        line.value = flatValue;
        // The key keeps the spelling found in the file, but blanks around "=" and quotes are not
        // kept.
        line.text = line.name + u'=' + flatValue;
        line.raw = line.text.toUtf8();
    } else {
        // A new key goes after the section's last entry, ahead of trailing blank lines and
        // comments. With "[A]", "x=1", "" and "[B]" at 0 to 3, it is inserted at 2; in a section
        // without entries it follows the header.
        int insertAt = sectionLine + 1;
        for (int i = sectionLine + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section;
             ++i)
            if (lines_[i].kind == Line::Kind::Entry) insertAt = i + 1;
        Line line;
        line.kind = Line::Kind::Entry;
        line.name = oneLine(key);
        line.value = flatValue;
        line.text = line.name + u'=' + flatValue;
        line.raw = line.text.toUtf8();
        lines_.insert(insertAt, line);
    }
    if (batchDepth_ > 0) {
        // True means here that the edit is in memory; the file is written when the batch ends.
        unsaved_ = true;
        return true;
    }
    return saveLocked();
}

bool IniFile::writeNumber(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::saveLocked() const {
    QByteArray bytes;
    for (const Line& line : lines_) {
        bytes += line.raw;
        bytes += crlf_ ? "\r\n" : "\n";
    }
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    // A failed write also makes commit fail, so the old file survives and the single check covers
    // both.
    if (!file.commit()) return false;
    const QFileInfo written(path_);
    // Recording the new stamp keeps the next access from parsing the program's own write again.
    loadedSize_ = written.size();
    loadedTime_ = written.lastModified();
    return true;
}

QStringList IniFile::sections() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    QStringList names;
    for (const Line& line : lines_)
        if (line.kind == Line::Kind::Section) names.append(line.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    QStringList names;
    const int sectionLine = findSectionLocked(section);
    if (sectionLine < 0) return names;
    for (int i = sectionLine + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i)
        if (lines_[i].kind == Line::Kind::Entry) names.append(lines_[i].name);
    return names;
}

}  // namespace tesuvo::platform
