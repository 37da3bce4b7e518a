// Feeds arbitrary bytes to the thumbnail record reader: every length must be checked before it is
// used, and a record it accepts must write back to bytes of the same size that read the same.
#include "thumbdb/ThumbnailRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tesuvo::thumbdb;
    ThumbnailRecord record;
    if (!parseRecord(QByteArrayView(data, static_cast<qsizetype>(size)), record)) return 0;

    const QByteArray again = serializeRecord(record);
    if (again.size() != static_cast<qsizetype>(size)) std::abort();
    ThumbnailRecord reread;
    if (!parseRecord(again, reread)) std::abort();
    if (reread.folder != record.folder || reread.archive != record.archive ||
        reread.name != record.name || reread.jpeg != record.jpeg ||
        reread.header.sourceTime != record.header.sourceTime ||
        reread.header.width != record.header.width || reread.header.height != record.header.height)
        std::abort();
    return 0;
}
