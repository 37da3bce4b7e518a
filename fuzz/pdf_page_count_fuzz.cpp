// Feeds arbitrary bytes to the page-count scan of PDF files: it must answer a count within
// 0..99999 without reading past what it was given.
#include "decode/DocumentPages.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) std::abort();
    const int count = tesuvo::decode::scanPdfPageCount(buffer);
    if (count < 0 || count > tesuvo::decode::kMaxDocumentPages) std::abort();
    return 0;
}
