// The image slot's side of the thumbnail database: reading a stored thumbnail into the slot,
// storing the slot's thumbnail, and making one when none is stored.
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/DocumentPages.h"
#include "decode/ImageScaling.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "decode/ZipArchive.h"
#include "platform/DriveType.h"
#include "platform/Paths.h"
#include "thumbdb/ThumbDBManager.h"
#include "thumbdb/ThumbnailKey.h"

#include <QFileInfo>

#include <exception>

namespace tesuvo::decode {

using filelist::FileListEntry;
using thumbdb::ThumbDBManager;
using thumbdb::ThumbnailRecord;

namespace {

// The stored record of an entry when it is current: its source time and its name agree.
bool findCurrentRecord(const FileListEntry& entry, ThumbnailRecord& record, bool namesOnly) {
    ThumbDBManager& store = ThumbDBManager::process();
    if (store.accessMode() == ThumbDBManager::NotUsed) return false;
    if (!store.LoadRecord(thumbdb::thumbnailKey(entry), record, namesOnly)) return false;
    return record.header.sourceTime == entry.time && record.name == entry.name;
}

// The entry of the archive file that holds a member, with its size and time from the disk.
bool archiveFileEntry(const FileListEntry& member, FileListEntry& archive) {
    const QFileInfo info(member.archivePath());
    if (!info.isFile()) return false;
    archive.kind = FileListEntry::File;
    archive.folder = member.folder;
    archive.setName(member.archive);
    archive.size = info.size();
    archive.time = info.lastModified().toSecsSinceEpoch();
    return true;
}

// Stores an encoded thumbnail under an entry.
bool storeEncoded(const FileListEntry& entry, const QByteArray& jpeg, int width, int height,
                  int colorDepth) {
    ThumbnailRecord record;
    record.header.driveType = static_cast<uint32_t>(platform::driveTypeOf(entry.folder));
    record.header.sourceTime = entry.time;
    record.header.width = width;
    record.header.height = height;
    record.header.colorDepth = static_cast<uint16_t>(colorDepth);
    record.folder = entry.folder;
    record.archive = entry.archive;
    record.name = entry.name;
    record.jpeg = jpeg;
    return ThumbDBManager::process().StoreRecord(thumbdb::thumbnailKey(entry), record);
}

// An archive member's thumbnail also becomes its archive's when the archive has none.
void giveToArchive(const FileListEntry& member, const QByteArray& jpeg, int width, int height,
                   int colorDepth) {
    FileListEntry archive;
    if (!member.isArchiveMember() || !archiveFileEntry(member, archive)) return;
    ThumbnailRecord existing;
    if (findCurrentRecord(archive, existing, true)) return;
    storeEncoded(archive, jpeg, width, height, colorDepth);
}

bool isZipFile(const FileListEntry& entry) {
    return !entry.isArchiveMember() && (entry.ext == u"zip" || entry.ext == u"cbz");
}

// The members of a ZIP file in list order (through the list code when it is there), or the
// entries of a folder.
std::vector<FileListEntry> listContainer(const FileListEntry& container) {
    const DecoderHooks& hooks = DecoderHooks::process();
    if (hooks.listForThumbnail) return hooks.listForThumbnail(container);
    std::vector<FileListEntry> members;
    if (container.isFolder()) return members;
    ZipArchive zip(container.fullPath());
    for (const ZipMember& member : zip.members()) {
        if (member.isFolderRecord) continue;
        FileListEntry entry;
        entry.folder = container.folder;
        entry.archive = container.name;
        entry.setName(member.name);
        entry.size = static_cast<int64_t>(member.uncompressedSize);
        entry.time = member.time;
        members.push_back(std::move(entry));
    }
    return members;
}

}  // namespace

bool ImageSlot::LoadThumbnail(const FileListEntry& entry, bool checkOnly) {
    if (!checkOnly && (state_ != SlotState::Empty && state_ != SlotState::Failed)) return false;
    ThumbnailRecord record;
    if (!findCurrentRecord(entry, record, checkOnly)) return false;
    if (checkOnly) return true;

    ImageInfo info;
    JpegPixels decoded;
    if (DecodeJpegThumbnail(record.jpeg, info, &decoded) != 0) return false;
    // A record whose header disagrees with its picture is not trusted.
    if (info.width != record.header.width || info.height != record.header.height) return false;

    PixelStore store;
    store.bitsPerPixel = 24;
    if (decoded.bitsPerPixel == 24) {
        store.pixels = std::move(decoded.rows);
    } else {
        std::vector<uint32_t> grey(256);
        for (uint32_t i = 0; i < 256; ++i) grey[i] = 0xFF000000u | (i * 0x010101u);
        store.pixels =
            toBgr24(decoded.rows.data(), info.width, info.height, decoded.bitsPerPixel, grey);
    }
    store.byteCount = static_cast<uint32_t>(store.pixels.size());

    Reset();
    forThumbnail_ = true;
    thumbnailFromDatabase_ = true;
    entry_ = entry;
    ImageInfo shown;
    shown.width = shown.sourceWidth = info.width;
    shown.height = shown.sourceHeight = info.height;
    shown.colorDepth = record.header.colorDepth;
    shown.xDensity = shown.yDensity = 1;
    setImage(std::move(shown), std::move(store), QByteArrayLiteral("thumbnail database"));
    setState(SlotState::Decoded);
    return true;
}

bool ImageSlot::StoreThumbnail(const FileListEntry& entry) {
    ThumbDBManager& store = ThumbDBManager::process();
    if (store.accessMode() != ThumbDBManager::ReadWrite) return false;
    const int width = info_.width;
    const int height = info_.height;
    if (width <= 0 || height <= 0 || pixels_.empty()) return false;
    // Only a thumbnail-mode decode is stored: never a picture decoded smaller for the view, nor
    // one larger than a stored thumbnail may be.
    if (!forThumbnail_ || info_.decodedForView()) return false;
    const int edge = std::max(store.storedEdge(), 1);
    if (width > edge || height > edge) return false;

    PixelBuffer bgr =
        toBgr24(pixels_.rows(), width, height, int(pixels_.bitsPerPixel), pixels_.palette);
    if (pixels_.topDown) {
        const int64_t stride = bitmapStride(width, 24);
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(bgr.begin() + stride * y, bgr.begin() + stride * (y + 1),
                             bgr.begin() + stride * (height - 1 - y));
    }
    QByteArray jpeg;
    if (EncodeJpeg(width, height, bgr.data(), store.jpegQuality(), false, jpeg) != 0) return false;
    if (!storeEncoded(entry, jpeg, width, height, info_.colorDepth)) return false;
    giveToArchive(entry, jpeg, width, height, info_.colorDepth);
    return true;
}

ImageSlot::ThumbnailResult ImageSlot::makeFromCandidates(
    const std::vector<FileListEntry>& candidates, const FileListEntry& storeAs) {
    for (const FileListEntry& candidate : candidates) {
        if (candidate.name.isEmpty() || candidate.isFolder() || !IsDecodable(candidate)) continue;
        DecodeSource source;
        if (!PrepareDecodeSource(candidate, source, true)) continue;
        try {
            if (Load(source, true)) StoreThumbnail(storeAs.isFolder() ? candidate : storeAs);
        } catch (const std::exception&) {
            // A failed decode or store leaves the entry without a thumbnail; the next one is
            // tried another time.
        }
        return ThumbnailMade;
    }
    return NoThumbnail;
}

ImageSlot::ThumbnailResult ImageSlot::MakeThumbnail(const FileListEntry& entry) {
    Reset();
    if (entry.isFolder()) {
        // A folder shows its first entry that has or can get a thumbnail.
        for (const FileListEntry& child : listContainer(entry)) {
            if (LoadThumbnail(child, false)) return ThumbnailFromDatabase;
            if (child.name.isEmpty() || child.isFolder() || !IsDecodable(child)) continue;
            const ThumbnailResult made = makeFromCandidates({child}, child);
            if (made != NoThumbnail) return made;
        }
        return NoThumbnail;
    }

    if (LoadThumbnail(entry, false)) {
        ThumbnailRecord record;
        if (entry.isArchiveMember() && findCurrentRecord(entry, record, false))
            giveToArchive(entry, record.jpeg, record.header.width, record.header.height,
                          record.header.colorDepth);
        return ThumbnailFromDatabase;
    }
    if (isZipFile(entry)) return makeFromCandidates(listContainer(entry), entry);
    // A document shows its first page.
    if (!entry.isArchiveMember() && isDocumentExtension(entry.ext) &&
        DecodeSettings::process().respectGhostscript)
        return makeFromCandidates(documentPages(entry.fullPath(), 1), entry);
    return makeFromCandidates({entry}, entry);
}

}  // namespace tesuvo::decode
