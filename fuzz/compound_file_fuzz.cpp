// Feeds arbitrary bytes to the thumbnail container as a file: opening, walking every storage and
// reading every stream must stay inside the file and end, whatever the counts, links and sizes
// say; a container it accepts must also take a new stream and still be walkable after it.
#include "thumbdb/CompoundFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using tesuvo::thumbdb::CompoundFile;
using tesuvo::thumbdb::CompoundStreamFile;
using tesuvo::thumbdb::StreamSlotRef;

// Every storage reachable from the root and every stream in them; the container guarantees that
// links only point forward, so the walk ends without a visited set.
void walk(CompoundFile& file) {
    std::vector<int64_t> pending{0};
    size_t visited = 0;
    while (!pending.empty() && visited < 100000) {
        const int64_t storage = pending.back();
        pending.pop_back();
        ++visited;
        std::vector<int64_t> storages;
        std::vector<StreamSlotRef> streams;
        file.EnumerateEntries(storage, storages, streams);
        pending.insert(pending.end(), storages.begin(), storages.end());
        for (const StreamSlotRef& slot : streams) {
            CompoundStreamFile stream;
            QByteArray name;
            if (!file.OpenStreamAt(slot, stream, name)) continue;
            char buffer[4096];
            while (stream.Read(buffer, sizeof buffer) > 0) {
            }
            stream.Close();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("container", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    {
        CompoundFile file;
        if (file.Open(fd)) {
            walk(file);
            CompoundStreamFile stream;
            if (file.OpenOrCreateStream(0, QByteArrayLiteral("fuzz"), stream)) {
                stream.Write("thumbnail", 9);
                stream.Close();
            }
            walk(file);
            file.Close();
        }
    }
    close(fd);
    return 0;
}
