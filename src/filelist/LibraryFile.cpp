/*
 * Converts between the bytes of a library file and a vector of FileListEntry. On reading, the
 * whole file is loaded, split into line views and cut into entries; the header line decides how
 * many lines an entry has and how its text is decoded. On writing, the complete byte array is
 * built before the target is opened, so an entry that cannot be written leaves the disk alone. The
 * order in Line, the lengths in kPrefixLength and the order of the lines written must agree,
 * because lines are recognised by position.
 */
#include "filelist/LibraryFile.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <cstdint>

namespace tesuvo::filelist {

namespace {

// The lines of an entry in the order written, with the length of each one's prefix.
enum Line { Folder, Name, Archive, Unused, UseSound, Sound, UseEffect, Effect, Time, Size };
// Prefixes are skipped by length and not compared: "USE_WAVE=" takes 9 and "WAVE=" 5. The 0
// belongs to the unused line, whose value is not read.
constexpr std::array<int, 10> kPrefixLength{2, 2, 2, 0, 9, 5, 9, 5, 2, 2};
constexpr int kEffectNone = 0;
constexpr int kEffectLowest = -1, kEffectHighest = 11;

struct Version {
    int linesPerEntry = 10;
    bool legacyText = false;
};

// The whole header line must match. The three old headers give legacy text; any other one, the
// current header included, gives ten UTF-8 lines.
Version versionOf(QByteArrayView header) {
    if (header == "Tesuvo TFL v1.00") return {4, true};
    if (header == "Tesuvo TFL v1.10") return {8, true};
    if (header == "Tesuvo TFL v1.20") return {10, true};
    return {10, false};
}

// A decimal number with an optional minus sign, up to the first other character; 0 without
// digits. Wraps instead of overflowing.
int64_t decimal(QByteArrayView text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative) ++i;
    // Unsigned, because its overflow is defined to wrap. "12a3" gives 12, "-5" gives -5, and "-"
    // alone gives 0.
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + uint64_t(text[i] - '0');
    const auto magnitude = static_cast<int64_t>(value);
    return negative ? -magnitude : magnitude;
}

// The views point into `bytes`, so that buffer must outlive them. A final line break adds no empty
// line: "a\nb\n" gives two lines, while an empty line in the middle is kept and counts.
std::vector<QByteArrayView> splitLines(QByteArrayView bytes) {
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// UTF-8 as it stands: a value may begin with U+FEFF, which a plain conversion would drop.
QString utf8Value(QByteArrayView raw) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(raw);
}

// A carriage return counts too, since splitLines would strip one from the end of a value on
// reading.
bool holdsLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

}  // namespace

std::vector<FileListEntry> parseLibrary(QByteArrayView bytes) {
    // A byte order mark left in place would keep the first line from matching an old header.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const std::vector<QByteArrayView> lines = splitLines(bytes);
    std::vector<FileListEntry> entries;
    if (lines.empty()) return entries;
    const Version version = versionOf(lines[0]);
    const auto text = [&version](QByteArrayView raw) {
        return version.legacyText ? platform::decodeLegacyText(raw) : utf8Value(raw);
    };
    const size_t per = size_t(version.linesPerEntry);
    // With ten lines per entry and 25 lines in all, entries start at 1 and 11; 21 + 10 exceeds 25,
    // so the last four lines are dropped.
    for (size_t first = 1; first + per <= lines.size(); first += per) {
        // Made anew for each entry, so the values that a shorter format lacks stay empty.
        std::array<QByteArrayView, 10> value{};
        for (size_t k = 0; k < per; ++k) {
            const QByteArrayView line = lines[first + k];
            const qsizetype prefix = kPrefixLength[k];
            value[k] = line.size() > prefix ? line.sliced(prefix) : QByteArrayView();
        }
        FileListEntry entry;
        entry.kind = FileListEntry::File;
        entry.folder = text(value[Folder]);
        // An empty folder stays empty; a slash added to it would turn it into the root.
        if (!entry.folder.isEmpty() && !entry.folder.endsWith(u'/') &&
            !entry.folder.endsWith(u'\\'))
            entry.folder += u'/';
        entry.setName(text(value[Name]));
        entry.archive = text(value[Archive]);
        if (per >= 8) {
            entry.useSound = decimal(value[UseSound]) != 0;
            if (entry.useSound) entry.sound = text(value[Sound]);
            entry.useEffect = decimal(value[UseEffect]) != 0;
            if (entry.useEffect) {
                // Compared in 64 bits before narrowing: 4294967297 is out of range and gives 0,
                // where a cast first would have made it 1.
                const int64_t effect = decimal(value[Effect]);
                entry.effect = effect < kEffectLowest || effect > kEffectHighest
                                   ? kEffectNone
                                   : static_cast<int32_t>(effect);
            }
        }
        if (per >= 10) {
            entry.time = decimal(value[Time]);
            entry.size = decimal(value[Size]);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<QByteArray> serializeLibrary(const std::vector<FileListEntry>& entries) {
    QByteArray out = QByteArray(kLibraryHeader) + '\n';
    for (const FileListEntry& e : entries) {
        if (holdsLineBreak(e.folder) || holdsLineBreak(e.name) || holdsLineBreak(e.archive) ||
            holdsLineBreak(e.sound))
            return std::nullopt;
        out += "D=" + e.folder.toUtf8() + '\n';
        out += "F=" + e.name.toUtf8() + '\n';
        out += "A=" + e.archive.toUtf8() + '\n';
        // Written without a value to keep the count at ten lines; the next entry would be read
        // shifted without it.
        out += "X=\n";
        out += "USE_WAVE=" + QByteArray::number(e.useSound ? 1 : 0) + '\n';
        out += "WAVE=" + (e.useSound ? e.sound.toUtf8() : QByteArray()) + '\n';
        out += "USE_EF_N=" + QByteArray::number(e.useEffect ? 1 : 0) + '\n';
        // The number is written even when the flag is off; parseLibrary then ignores it.
        out += "EF_N=" + QByteArray::number(e.effect) + '\n';
        out += "T=" + QByteArray::number(qint64(e.time)) + '\n';
        out += "S=" + QByteArray::number(qint64(e.size)) + '\n';
    }
    return out;
}

bool readLibraryFile(const QString& path, std::vector<FileListEntry>& entries) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so a read broken off halfway shows only here.
    // `entries` is still unchanged at this point.
    if (file.error() != QFileDevice::NoError) return false;
    entries = parseLibrary(bytes);
    return true;
}

bool writeLibraryFile(const QString& path, const std::vector<FileListEntry>& entries) {
    const std::optional<QByteArray> bytes = serializeLibrary(entries);
    if (!bytes) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace tesuvo::filelist
