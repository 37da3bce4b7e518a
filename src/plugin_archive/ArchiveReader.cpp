#include "plugin_archive/ArchiveReader.h"

#include "plugin_archive/TextCodec.h"
#include "spi/spi.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tesuvo::archive {

ArchiveReader::ArchiveReader() : handle_(archive_read_new()) {
    if (!handle_) return;
    // Only what the plug-in claims: ZIP stays with the program's own reader, and the external
    // program fallbacks of the other filters are never wanted.
    archive_read_support_format_7zip(handle_);
    archive_read_support_format_rar(handle_);
    archive_read_support_format_rar5(handle_);
    archive_read_support_format_tar(handle_);
    archive_read_support_format_lha(handle_);
    archive_read_support_filter_gzip(handle_);
    archive_read_support_filter_bzip2(handle_);
    archive_read_support_filter_xz(handle_);
    archive_read_support_filter_lzma(handle_);
    archive_read_support_filter_zstd(handle_);
}

ArchiveReader::~ArchiveReader() {
    if (handle_) archive_read_free(handle_);
}

int ArchiveReader::open(const ArchiveSource& source) {
    if (!handle_) return SPI_NO_MEMORY;
    const int result = source.inMemory
                           ? archive_read_open_memory(handle_, source.data, source.size)
                           : archive_read_open_filename(handle_, source.path.c_str(), kPieceBytes);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return SPI_OK;
    error_ = archive_errno(handle_) == ENOMEM ? SPI_NO_MEMORY : SPI_UNKNOWN_FORMAT;
    return error_;
}

bool ArchiveReader::next(Member& member) {
    if (!handle_ || error_ != SPI_OK) return false;
    struct archive_entry* entry = nullptr;
    const int result = archive_read_next_header(handle_, &entry);
    if (result == ARCHIVE_EOF) return false;
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        // RETRY is not retried: on damaged data it can repeat without end.
        error_ = archive_errno(handle_) == ENOMEM ? SPI_NO_MEMORY : SPI_BROKEN_DATA;
        return false;
    }
    member = Member();
    member.index = headers_++;
    // In the plug-in's UTF-8 locale the multibyte form is UTF-8 for formats that store Unicode
    // and the stored bytes for those that do not; decodeMemberName sorts out the latter.
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    member.name = decodeMemberName(name ? name : "");
    member.sizeKnown = archive_entry_size_is_set(entry) != 0;
    member.size = member.sizeKnown ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
    member.mtime = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
    // A tar hard link repeats a name and has no data of its own.
    const bool dataless_link = archive_entry_hardlink(entry) && member.size == 0;
    member.isFile = archive_entry_filetype(entry) == AE_IFREG && !dataless_link;
    return true;
}

ContainerFormat ArchiveReader::format() const {
    if (!handle_) return ContainerFormat::Unknown;
    switch (archive_format(handle_) & ARCHIVE_FORMAT_BASE_MASK) {
        case ARCHIVE_FORMAT_7ZIP:
            return ContainerFormat::SevenZip;
        case ARCHIVE_FORMAT_RAR:
        case ARCHIVE_FORMAT_RAR_V5:
            return ContainerFormat::Rar;
        case ARCHIVE_FORMAT_TAR:
            return ContainerFormat::Tar;
        case ARCHIVE_FORMAT_LHA:
            return ContainerFormat::Lha;
        default:
            return ContainerFormat::Unknown;
    }
}

bool ArchiveReader::compressedStream() const {
    return handle_ && archive_filter_count(handle_) > 0 &&
           archive_filter_code(handle_, 0) != ARCHIVE_FILTER_NONE;
}

int ArchiveReader::readData(const Sink& sink) {
    if (!handle_ || error_ != SPI_OK) return SPI_BROKEN_DATA;
    const auto buffer = std::make_unique<unsigned char[]>(kPieceBytes);
    for (;;) {
        const la_ssize_t n = archive_read_data(handle_, buffer.get(), kPieceBytes);
        if (n == 0) return SPI_OK;
        if (n < 0) return archive_errno(handle_) == ENOMEM ? SPI_NO_MEMORY : SPI_BROKEN_DATA;
        if (!sink(buffer.get(), static_cast<size_t>(n))) return SPI_CANCELLED;
    }
}

}  // namespace tesuvo::archive
