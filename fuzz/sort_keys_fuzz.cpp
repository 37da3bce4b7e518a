// Feeds arbitrary names (UTF-8 or CP932 bytes, one per line) to the name ordering under every
// rule and ordering: keys must be built for any text, and every ordering must return the same
// entries.
#include "filelist/FileNameOrder.h"
#include "platform/CodePage.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using tesuvo::filelist::EntryGroup;
using tesuvo::filelist::FileListEntry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int ordering = data[0] % 10;
    const int rule = data[1] % 3;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2),
                           static_cast<qsizetype>(size - 2));

    EntryGroup group;
    int index = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        FileListEntry entry;
        entry.kind = (index % 5 == 4) ? FileListEntry::Folder : FileListEntry::File;
        entry.folder = (index % 3 == 0) ? QStringLiteral("/a/") : QStringLiteral("/b/");
        entry.setName(tesuvo::platform::decodeLegacyText(line));
        entry.time = index % 4;
        entry.size = line.size();
        group.push_back(entry);
        ++index;
    }
    const size_t count = group.size();
    uint32_t state = 1;
    EntryGroup* const groups[] = {&group};
    tesuvo::filelist::sortGroups(groups, ordering, rule, [&state] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    });
    if (group.size() != count) std::abort();
    for (const FileListEntry& entry : group)
        if (!entry.sortKey.isEmpty() || !entry.tieKey.isEmpty()) std::abort();
    return 0;
}
