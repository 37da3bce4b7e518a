// Feeds arbitrary bytes to the key settings reader: every read must stay within the slot table,
// and what was read must survive a save and a second load unchanged.
#include "commands/KeySettings.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using tesuvo::commands::KeySettings;

KeySettings load(const QByteArray& bytes) {
    KeySettings settings;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) std::abort();
    settings.Load(buffer);
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KeySettings first =
        load(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    first.Save(saved);
    // A saved file past the read limit is cut on reading; only a whole one must read back the same.
    if (saved.data().size() >= KeySettings::kMaxFileBytes) return 0;

    const KeySettings second = load(saved.data());
    for (int index = 0; index < KeySettings::kSlotCount; ++index)
        if (first.SlotAt(index) != second.SlotAt(index)) std::abort();
    return 0;
}
