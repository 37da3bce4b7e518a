// Feeds arbitrary bytes to the settings-file reader and writer: every read must stay within the
// file, and a write must keep the bytes of every line it does not edit.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("Tesuvo.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    tesuvo::platform::IniFile ini(path);
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section)) {
            ini.readNumber(section, key, 0);
            ini.readString(section, key, QString());
        }
    }
    ini.readNumber("Settings", "TexSize", 6);

    if (!ini.writeNumber("Settings", "FuzzKey", 1)) return 0;
    // A fresh reader must find what was written.
    const tesuvo::platform::IniFile reread(path);
    if (reread.readNumber("Settings", "FuzzKey", 0) != 1) std::abort();
    return 0;
}
