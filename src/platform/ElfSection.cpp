/*
 * Reads one section out of an ELF file by walking its headers. The file header locates the section
 * table, the table locates the section holding the names, and a scan over the table compares each
 * name with the wanted one. Offsets and sizes come from the file itself, so reads go through a
 * helper that checks them against the file's length.
 */
#include "platform/ElfSection.h"

#include <QFile>

#include <elf.h>
#include <link.h>

#include <cstring>

namespace tesuvo::platform {

namespace {

// This machine's ELF class (ElfW picks Elf64 or Elf32 as the program itself is built).
using Header = ElfW(Ehdr);
using SectionHeader = ElfW(Shdr);

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// `size` bytes at `offset`, or nothing when they are not all in the file.
std::optional<QByteArray> readAt(QFile& file, quint64 offset, quint64 size) {
    // The size is compared with what remains after the offset, because offset + size could wrap
    // around for large values.
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset) return std::nullopt;
    if (!file.seek(qint64(offset))) return std::nullopt;
    QByteArray bytes = file.read(qint64(size));
    if (quint64(bytes.size()) != size) return std::nullopt;
    return bytes;
}

// Copying avoids reading a record from an unaligned address. The bytes must hold at least one
// whole record.
template <typename Record>
Record recordOf(const QByteArray& bytes) {
    Record record;
    std::memcpy(&record, bytes.constData(), sizeof(Record));
    return record;
}

}  // namespace

std::optional<QByteArray> readElfSection(const QString& path, const char* name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QByteArray> headerBytes = readAt(file, 0, sizeof(Header));
    if (!headerBytes) return std::nullopt;
    const auto header = recordOf<Header>(*headerBytes);
    // The entry size must match because the table is indexed in steps of SectionHeader. The index
    // of the name section must lie inside the table, which also rejects a file with no sections.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
        header.e_ident[EI_DATA] != kByteOrder || header.e_shentsize != sizeof(SectionHeader) ||
        header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;

    const std::optional<QByteArray> table =
        readAt(file, header.e_shoff, quint64(header.e_shnum) * sizeof(SectionHeader));
    if (!table) return std::nullopt;
    const auto section = [&](size_t index) {
        return recordOf<SectionHeader>(table->mid(qsizetype(index * sizeof(SectionHeader))));
    };
    const SectionHeader namesHeader = section(header.e_shstrndx);
    const std::optional<QByteArray> names =
        readAt(file, namesHeader.sh_offset, namesHeader.sh_size);
    if (!names) return std::nullopt;

    const QByteArray wanted(name);
    for (size_t index = 0; index < header.e_shnum; ++index) {
        const SectionHeader candidate = section(index);
        // A name that would start outside the name table rules out only this section, not the
        // file.
        if (candidate.sh_name >= quint64(names->size())) continue;
        const char* candidateName = names->constData() + candidate.sh_name;
        const size_t room = size_t(names->size()) - candidate.sh_name;
        // If no terminator is found in the remaining room, the name runs off the table and
        // comparing it as a C string would read past the end.
        if (qstrnlen(candidateName, room) == room || wanted != candidateName) continue;
        // Such a section takes up no bytes in the file, so its offset and size must not be read.
        // The empty array tells it apart from a section that was not found.
        if (candidate.sh_type == SHT_NOBITS) return QByteArray();
        return readAt(file, candidate.sh_offset, candidate.sh_size);
    }
    return std::nullopt;
}

}  // namespace tesuvo::platform
