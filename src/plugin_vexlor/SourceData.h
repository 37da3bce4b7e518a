// The encoded bytes a picture call is about: the caller's memory block, or a file read whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexlor {

class SourceData {
public:
    SourceData() = default;
    SourceData(const SourceData&) = delete;
    SourceData& operator=(const SourceData&) = delete;

    // flag bits 0 to 2 not 0: `buf` is a memory block of `len` bytes, used in place. Otherwise it
    // is a file name (UTF-8, or UTF-16 for the wide exports); `len`, an offset into the file in
    // the classic interface, is not used. Returns an SPI result code.
    int open(const char* buf, intptr_t len, unsigned flag);
    int open(const char16_t* buf, intptr_t len, unsigned flag);

    std::span<const unsigned char> bytes() const { return bytes_; }

private:
    int openMemory(const void* buf, intptr_t len);
    int readFile(const std::string& path);

    std::vector<unsigned char> owned_;
    std::span<const unsigned char> bytes_;
};

}  // namespace vexlor
