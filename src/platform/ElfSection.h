#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tesuvo::platform {

// The bytes of one named section of an ELF file of this machine's class and byte order, read from
// the file without loading it. Nothing when the file cannot be read, is not such an ELF file, has
// no section of that name, or a header points outside the file.
std::optional<QByteArray> readElfSection(const QString& path, const char* name);

}  // namespace tesuvo::platform
