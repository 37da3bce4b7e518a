// Feeds arbitrary bytes to the effect-file reader as two files of one folder, the first maybe
// including the second or itself: it must answer (code, or a reason) without crashing, hanging or
// growing without bound.
#include "display/EffectSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void write(const QString& path, const char* data, size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(data, qint64(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    const char* bytes = reinterpret_cast<const char*>(data);
    // The first half is the effect file, the second the file "b.glsl" beside it.
    const size_t half = size / 2;
    write(folder.filePath("a.fx"), bytes, half);
    write(folder.filePath("b.glsl"), bytes + half, size - half);
    const tesuvo::display::EffectSource source =
        tesuvo::display::LoadEffectSource(folder.filePath("a.fx"));
    if (source.ok == !source.error.isEmpty()) std::abort();
    // However often a file is included, the code stays within its bound (and a last line).
    if (source.code.size() > (qsizetype(4) << 20) + qsizetype(size) + 1) std::abort();
    return 0;
}
