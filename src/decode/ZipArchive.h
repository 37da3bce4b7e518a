#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tesuvo::decode {

// One member of a ZIP file as the central directory describes it.
struct ZipMember {
    QString name;        // the member path, decoded (UTF-8 when flagged or valid, else CP932)
    QByteArray rawName;  // the name bytes as stored (at most 511)
    uint64_t uncompressedSize = 0;
    int64_t time = 0;             // seconds since 1970 UTC, from the member's local date and time
    bool isFolderRecord = false;  // the name ends with "/"
};

// A ZIP or CBZ file read through minizip. The handle closes with the object. Reads are bounded:
// a damaged directory ends the listing with what was read so far.
class ZipArchive {
public:
    static constexpr int kMaxNameBytes = 512;
    // A member larger than this is not read into memory.
    static constexpr uint64_t kMaxMemberBytes = uint64_t(1) << 31;

    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return handle_ != nullptr; }

    // Every member in directory order, folder records included (callers skip them).
    std::vector<ZipMember> members();

    // The bytes of the first member whose decoded name is `name`; nullopt when there is none or
    // it cannot be read whole.
    std::optional<QByteArray> read(const QString& name);

    // Writes the member named `name` to a file in pieces; false when there is no such member,
    // or it cannot be read or written whole.
    bool extractTo(const QString& name, const QString& path);

private:
    // Positions minizip on the first member whose decoded name is `name`.
    bool locate(const QString& name, ZipMember* found);

    void* handle_ = nullptr;  // unzFile
};

// Decodes a member name: UTF-8 when the UTF-8 flag is set or the bytes are valid UTF-8, else
// CP932.
QString decodeZipName(const QByteArray& raw, bool utf8Flag);

}  // namespace tesuvo::decode
