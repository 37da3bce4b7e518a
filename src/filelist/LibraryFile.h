#pragma once

#include "platform/FileListEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace tesuvo::filelist {

// Library files ("*.tfl"): a header line, then ten lines per entry — folder, file name (an
// archive member's path), archive, an unused line, use-sound flag, sound path, use-effect flag,
// effect number, time and size. Versions 1.00 (four lines an entry), 1.10 (eight) and 1.20 were
// written in the old code page (read as UTF-8 when valid, else CP932); 1.40 and anything else
// is UTF-8 with all ten lines. Only 1.40 is written.
inline constexpr char kLibraryHeader[] = "Tesuvo TFL v1.40";

// The entries of a library file's bytes. Every value is checked: a line shorter than its prefix
// is empty, numbers take an optional minus sign and stop at the first other character, an effect
// outside -1 to 11 is none (0), the sound and effect count only when their flags are set, and an
// entry cut off by the end of the file is dropped.
std::vector<FileListEntry> parseLibrary(QByteArrayView bytes);

// The file's bytes in the current format; none when an entry's folder, name, archive or sound
// holds a line break (it would shift every later entry).
std::optional<QByteArray> serializeLibrary(const std::vector<FileListEntry>& entries);

// Reads a library file; false when it cannot be read.
bool readLibraryFile(const QString& path, std::vector<FileListEntry>& entries);
// Writes one through a temporary file renamed over the old one, so the old file stays whole
// until the new one is complete; false (the old file untouched) on any failure.
bool writeLibraryFile(const QString& path, const std::vector<FileListEntry>& entries);

}  // namespace tesuvo::filelist
