// Feeds arbitrary bytes to the reader of the shader program cache file: every read must stay
// within the file, and a file it accepts must write back to the very same bytes.
#include "display/gpu/ProgramBinaryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tesuvo::display::gpu;

namespace {

void check(QByteArrayView file, const QByteArray& key) {
    ProgramBinary binary;
    if (decodeProgramFile(file, key, &binary) != ProgramFileStatus::Ok) return;
    if (encodeProgramFile(key, binary) != file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QByteArray fixedKey =
        programKey("Vendor", "Renderer", "4.5", {"vertex", "fragment"});
    check(file, fixedKey);
    // The key the file names itself, so that mutations get past the key to the length and the
    // checksum.
    constexpr qsizetype kKeyAt = 16;
    if (file.size() >= kKeyAt + kProgramKeyBytes)
        check(file, file.sliced(kKeyAt, kProgramKeyBytes).toByteArray());
    return 0;
}
