#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <initializer_list>

namespace tesuvo::display::gpu {

// The file that keeps a linked shader program's binary between runs, so that a later start hands
// the driver its own binary instead of compiling the GLSL again. Layout (integers little-endian):
//
//   magic "TSVPROG\n" | version u32 | binary format u32 | key [32] | length u32 | checksum [32]
//   | the driver's binary (length bytes, the last bytes of the file)
//
// The key is a SHA-256 of the driver strings and the program's sources, so another driver, a
// driver update or changed GLSL never sees the binary; the checksum is a SHA-256 of the binary.
// Reading trusts nothing in the file: every field is checked against the bytes present.

inline constexpr int kProgramKeyBytes = 32;
inline constexpr int kProgramFileHeaderBytes = 8 + 4 + 4 + kProgramKeyBytes + 4 + 32;
// Far above what a driver makes of the view's one program; a larger file is not read at all.
inline constexpr int64_t kMaxProgramBinaryBytes = 64ll << 20;

struct ProgramBinary {
    uint32_t format = 0;  // the driver's GL_PROGRAM_BINARY_FORMATS value
    QByteArray bytes;
};

enum class ProgramFileStatus {
    Ok,
    Truncated,    // shorter than the header, or than the length the header gives
    BadMagic,     // not a program binary file
    BadVersion,   // written by another layout
    WrongKey,     // another driver or other sources
    BadLength,    // a length beyond the limit, or bytes after the binary
    BadChecksum,  // the binary's bytes changed
};

// The key of a program: the GL_VENDOR, GL_RENDERER and GL_VERSION strings and every source.
QByteArray programKey(const QByteArray& vendor, const QByteArray& renderer,
                      const QByteArray& version, std::initializer_list<QByteArrayView> sources);

// The bytes of the file for `binary` under `key` (kProgramKeyBytes long).
QByteArray encodeProgramFile(const QByteArray& key, const ProgramBinary& binary);

// Reads a file's bytes; `binary` is filled only when the status is Ok.
ProgramFileStatus decodeProgramFile(QByteArrayView file, const QByteArray& key,
                                    ProgramBinary* binary);

}  // namespace tesuvo::display::gpu
