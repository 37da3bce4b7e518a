// Feeds arbitrary bytes as a plug-in's answers: a picture information handle with a claimed bits
// size, a picture text, and archive records in both layouts. Whatever a plug-in hands back must
// be checked against the bytes that are really there. The same bytes as a file's header give
// the depth the host reports beside the plug-in's answer.
#include "decode/FileDepth.h"
#include "decode/PluginAnswers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t bitsSize = 0;
    std::memcpy(&bitsSize, data, sizeof(bitsSize));
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
    tesuvo::decode::readPictureAnswer(rest, bitsSize % (uint64_t(1) << 34));
    tesuvo::decode::commentLinesOf(rest);
    tesuvo::decode::readArchiveRecords(rest, false);
    tesuvo::decode::readArchiveRecords(rest, true);
    tesuvo::decode::fileBitsPerPixel(rest.toByteArray());
    return 0;
}
