#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tesuvo::platform {

// Narrow strings are UTF-8. Text of older origin (old library and key files, ZIP member names
// without the UTF-8 flag, archive plug-in records, EXIF and plug-in comment texts) was written in
// the Japanese ANSI code page, CP932; such text is read as UTF-8 when it is valid UTF-8 and as
// CP932 otherwise.

bool isValidUtf8(QByteArrayView bytes);

// CP932 bytes to text; nullopt when the bytes are not valid CP932.
std::optional<QString> decodeCp932(QByteArrayView bytes);

// Text to CP932 bytes; nullopt when some character has no CP932 form.
std::optional<QByteArray> encodeCp932(const QString& text);

// UTF-8 when valid, else CP932, else UTF-8 with replacement characters (never fails).
QString decodeLegacyText(QByteArrayView bytes);

// Bytes that order names like the classic byte-wise comparison: the CP932 bytes of the text when
// every character converts, otherwise its UTF-8 bytes.
QByteArray sortKeyBytes(const QString& text);

}  // namespace tesuvo::platform
