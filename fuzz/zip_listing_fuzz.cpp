// Feeds arbitrary bytes as a ZIP file: listing and reading members must stay within the data and
// never crash, whatever the directory, the names or the sizes claim.
#include "decode/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.zip");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    tesuvo::decode::ZipArchive zip(path);
    const std::vector<tesuvo::decode::ZipMember> members = zip.members();
    // Read at most a few members; a claimed size never leads to a huge allocation.
    for (size_t i = 0; i < members.size() && i < 3; ++i)
        if (members[i].uncompressedSize < (1u << 20)) zip.read(members[i].name);
    return 0;
}
