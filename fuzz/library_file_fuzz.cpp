// Feeds arbitrary bytes to the library file reader: any header, any line lengths, any numbers;
// what it reads must write back (names holding line breaks are refused) and read again the same.
#include "filelist/LibraryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tesuvo::filelist;
    const auto entries =
        parseLibrary(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const FileListEntry& entry : entries)
        if (entry.effect < -1 || entry.effect > 11) std::abort();
    const std::optional<QByteArray> written = serializeLibrary(entries);
    if (!written) return 0;
    const auto again = parseLibrary(*written);
    if (again.size() != entries.size()) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        const FileListEntry& a = entries[i];
        const FileListEntry& b = again[i];
        if (a.name != b.name || a.archive != b.archive || a.time != b.time || a.size != b.size ||
            a.useSound != b.useSound || a.sound != b.sound || a.useEffect != b.useEffect ||
            (a.useEffect && a.effect != b.effect))
            std::abort();
    }
    return 0;
}
