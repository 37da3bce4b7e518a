/*
 * Lists and reads members of a ZIP file through minizip, with file access going through the
 * callbacks of bufferedZipFileFunctions. Listing walks the central directory; reading or
 * extracting first scans for the name with locate, which leaves minizip positioned on the match,
 * then opens, reads and closes that member. This position belongs to the shared handle, so calls
 * on one object must not overlap. When the file could not be opened, the handle stays null and
 * each operation gives an empty or failed result.
 */
#include "decode/ZipArchive.h"

#include "decode/ZipFileReader.h"
#include "platform/CodePage.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <minizip/unzip.h>

#include <unordered_map>

namespace tesuvo::decode {

namespace {

// Bit 11 of a ZIP member's general purpose flags marks its name as UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;

unzFile asUnz(void* handle) {
    return static_cast<unzFile>(handle);
}

// Members of one archive mostly share a few dates, and turning a local time into seconds is slow:
// each distinct date and time is converted once.
class MemberTimes {
public:
    int64_t secondsOf(const tm_unz& date) {
        // Each field gets its own bits, so different dates cannot share a key: 2024-03-05 10:20:30
        // has tm_mon 2 and packs to 0x7E802050A141E.
        const uint64_t packed =
            (uint64_t(date.tm_year & 0xFFFF) << 40) | (uint64_t(date.tm_mon & 0xFF) << 32) |
            (uint64_t(date.tm_mday & 0xFF) << 24) | (uint64_t(date.tm_hour & 0xFF) << 16) |
            (uint64_t(date.tm_min & 0xFF) << 8) | uint64_t(date.tm_sec & 0xFF);
        const auto it = cache_.find(packed);
        if (it != cache_.end()) return it->second;
        const int64_t seconds = memberTime(date);
        // The cap bounds memory; once 4096 times are held, new ones are converted on each call,
        // with the same result.
        if (cache_.size() < 4096) cache_.emplace(packed, seconds);
        return seconds;
    }

private:
    static int64_t memberTime(const tm_unz& date);
    std::unordered_map<uint64_t, int64_t> cache_;
};

int64_t MemberTimes::memberTime(const tm_unz& date) {
    // tm_mon counts from 0 and QDate from 1. An impossible date gives 0, while an impossible clock
    // time keeps the date and falls back to midnight.
    const QDate day(static_cast<int>(date.tm_year), static_cast<int>(date.tm_mon) + 1,
                    static_cast<int>(date.tm_mday));
    const QTime clock(static_cast<int>(date.tm_hour), static_cast<int>(date.tm_min),
                      static_cast<int>(date.tm_sec));
    if (!day.isValid()) return 0;
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0)).toSecsSinceEpoch();
}

struct CurrentMember {
    ZipMember member;
    bool ok = false;
};

CurrentMember readCurrent(unzFile zip, MemberTimes& times) {
    CurrentMember current;
    unz_file_info64 info{};
    char name[ZipArchive::kMaxNameBytes] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return current;
    // The zeroed buffer is offered one byte short, so even a cut name stays terminated: of a
    // 600-byte name the first 511 bytes are kept. The length also stops at a zero byte inside the
    // name.
    const size_t length = qMin<size_t>(info.size_filename, sizeof(name) - 1);
    current.member.rawName = QByteArray(name, static_cast<qsizetype>(qstrnlen(name, length)));
    current.member.name = decodeZipName(current.member.rawName, info.flag & kUtf8NameFlag);
    current.member.uncompressedSize = info.uncompressed_size;
    current.member.time = times.secondsOf(info.tmu_date);
    current.member.isFolderRecord = current.member.rawName.endsWith('/');
    current.ok = true;
    return current;
}

}  // namespace

QString decodeZipName(const QByteArray& raw, bool utf8Flag) {
    if (utf8Flag) return QString::fromUtf8(raw);
    return platform::decodeLegacyText(raw);
}

ZipArchive::ZipArchive(const QString& path) {
    // A local table is enough because minizip copies it while opening.
    zlib_filefunc64_def functions = bufferedZipFileFunctions();
    handle_ = unzOpen2_64(QFile::encodeName(path).constData(), &functions);
}

ZipArchive::~ZipArchive() {
    if (handle_) unzClose(asUnz(handle_));
}

std::vector<ZipMember> ZipArchive::members() {
    std::vector<ZipMember> result;
    if (!handle_) return result;
    unzFile zip = asUnz(handle_);
    unz_global_info64 global{};
    // The count comes from the file, so it serves only as a reservation hint, and a claim of a
    // million or more is ignored.
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && global.number_entry < 1'000'000)
        result.reserve(static_cast<size_t>(global.number_entry));
    MemberTimes times;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        CurrentMember current = readCurrent(zip, times);
        if (!current.ok) break;
        result.push_back(std::move(current.member));
    }
    return result;
}

// Scans from the first member on each call, so with duplicate names the first wins. `found` is
// written only on success, and the caller must open the member before anything else moves the
// position.
bool ZipArchive::locate(const QString& name, ZipMember* found) {
    if (!handle_) return false;
    unzFile zip = asUnz(handle_);
    MemberTimes times;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        CurrentMember current = readCurrent(zip, times);
        if (!current.ok) return false;
        // Names are compared exactly: a member differing only in case is another member.
        if (current.member.name != name || current.member.isFolderRecord) continue;
        *found = std::move(current.member);
        return true;
    }
    return false;
}

std::optional<QByteArray> ZipArchive::read(const QString& name) {
    ZipMember member;
    if (!locate(name, &member) || member.uncompressedSize > kMaxMemberBytes) return std::nullopt;
    unzFile zip = asUnz(handle_);
    if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;
    // Grow while reading rather than trusting the stored size for one big allocation.
    const qsizetype expected = static_cast<qsizetype>(member.uncompressedSize);
    QByteArray bytes;
    // A member stated as 300 MiB reserves 64 MiB and grows only as data really arrives.
    bytes.reserve(qMin<qsizetype>(expected, qsizetype(64) << 20));
    char chunk[1 << 16];
    while (bytes.size() < expected) {
        const int got = unzReadCurrentFile(zip, chunk, sizeof(chunk));
        if (got <= 0) break;
        // Data beyond the stated size is cut off; data ending early fails the size check below.
        bytes.append(chunk, qMin<qsizetype>(got, expected - bytes.size()));
    }
    // A CRC error is reported when the member is closed after a complete read.
    const bool intact = unzCloseCurrentFile(zip) == UNZ_OK && bytes.size() == expected;
    if (!intact) return std::nullopt;
    return bytes;
}

bool ZipArchive::extractTo(const QString& name, const QString& path) {
    ZipMember member;
    if (!locate(name, &member)) return false;
    unzFile zip = asUnz(handle_);
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    QFile out(path);
    // An existing file is emptied here. If opening fails the loop is skipped, but the member is
    // still closed.
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    char chunk[102400];
    uint64_t written = 0;
    while (ok) {
        const int got = unzReadCurrentFile(zip, chunk, sizeof(chunk));
        if (got < 0) ok = false;
        if (got <= 0) break;
        ok = out.write(chunk, got) == got;
        written += uint64_t(got);
    }
    const bool intact = unzCloseCurrentFile(zip) == UNZ_OK;
    // Closing checks the CRC, and the byte count catches data that ended early. On false, a partly
    // written file may remain at `path`.
    return ok && intact && written == member.uncompressedSize;
}

}  // namespace tesuvo::decode
