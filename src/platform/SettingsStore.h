#pragma once

#include "platform/IniFile.h"

#include <QString>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <span>

namespace tesuvo::platform {

// When the program writes a key, and who holds it (bits, several may be joined).
enum WrittenAt : unsigned {
    Never = 0,
    Dialog = 1u << 0,       // the settings dialog, on OK
    Exit = 1u << 1,         // while the main window is destroyed
    Command = 1u << 2,      // the menu item or command that changes the value
    Framework = 1u << 3,    // the application framework's own bookkeeping
    SearchClose = 1u << 4,  // the incremental search dialog closes
    Frame = 1u << 8,        // held by the main frame: read when it is created, written at exit
    View = 1u << 9,         // read by the view at its first update, besides its exit keys
};

#define TESUVO_FLAG(key, section, fallback, written) key,
#define TESUVO_NUMBER(key, section, fallback, written) key,
#define TESUVO_NUMBER_MIN(key, section, fallback, written, minimum) key,
#define TESUVO_STRING(key, section, fallback, written)
enum class NumberSetting {
#include "platform/SettingsTable.def"
    Count
};
#undef TESUVO_FLAG
#undef TESUVO_NUMBER
#undef TESUVO_NUMBER_MIN
#undef TESUVO_STRING

#define TESUVO_FLAG(key, section, fallback, written)
#define TESUVO_NUMBER(key, section, fallback, written)
#define TESUVO_NUMBER_MIN(key, section, fallback, written, minimum)
#define TESUVO_STRING(key, section, fallback, written) key,
enum class StringSetting {
#include "platform/SettingsTable.def"
    Count
};
#undef TESUVO_FLAG
#undef TESUVO_NUMBER
#undef TESUVO_NUMBER_MIN
#undef TESUVO_STRING

// The named values of the keys with a fixed set of values: `choice::FitAlways::Fit` is 1.
namespace choice {
#define TESUVO_CHOICE(key, name, value) \
    namespace key {                     \
    inline constexpr int name = value;  \
    }
#include "platform/SettingsTable.def"
#undef TESUVO_CHOICE
}  // namespace choice

inline constexpr int kNumberSettingCount = static_cast<int>(NumberSetting::Count);
inline constexpr int kStringSettingCount = static_cast<int>(StringSetting::Count);

struct NumberSettingDef {
    NumberSetting id;
    const char* section;
    const char* key;
    bool isFlag;
    int fallback;
    unsigned writtenAt;
    int minimum;  // INT_MIN when any value is kept
};

struct StringSettingDef {
    StringSetting id;
    const char* section;
    const char* key;
    const char* fallback;
    unsigned writtenAt;
};

struct ChoiceDef {
    NumberSetting id;
    const char* name;
    int value;
};

std::span<const NumberSettingDef> numberSettings();
// Every named value, grouped by key in the order of the table.
std::span<const ChoiceDef> settingChoices();
// The name of `value` of `id`; null when the key has no choices or none with that value.
const char* choiceName(NumberSetting id, int value);
std::span<const StringSettingDef> stringSettings();
const NumberSettingDef& definition(NumberSetting id);
const StringSettingDef& definition(StringSetting id);

// The settings file with its four operations and the table-driven access built on them.
// Thread-safe: the file underneath serialises every access.
class SettingsStore {
public:
    explicit SettingsStore(QString iniPath);

    // The store of this process, on the settings file of Paths::process().
    static SettingsStore& process();

    const QString& path() const { return file_.path(); }
    IniFile& file() { return file_; }

    int readNumber(const QString& section, const QString& key, int fallback) const;
    void writeNumber(const QString& section, const QString& key, int value);
    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    void writeString(const QString& section, const QString& key, const QString& value);

    int read(NumberSetting id) const;
    bool readFlag(NumberSetting id) const { return read(id) != 0; }
    QString read(StringSetting id) const;
    void write(NumberSetting id, int value);
    void write(StringSetting id, const QString& value);

private:
    IniFile file_;
};

// Values of many keys held together: what an object reads when it is created and writes back at
// its writing moment. Starts with every default.
class SettingsSnapshot {
public:
    using Filter = std::function<bool(const char* section, const char* key, unsigned writtenAt)>;

    SettingsSnapshot();

    int number(NumberSetting id) const { return numbers_[static_cast<size_t>(id)]; }
    bool flag(NumberSetting id) const { return number(id) != 0; }
    const QString& string(StringSetting id) const { return strings_[static_cast<size_t>(id)]; }
    void setNumber(NumberSetting id, int value);
    void setFlag(NumberSetting id, bool on) { setNumber(id, on ? 1 : 0); }
    void setString(StringSetting id, const QString& value) {
        strings_[static_cast<size_t>(id)] = value;
    }

    // Reads, or writes, every key the filter accepts (all keys when it is empty).
    void load(const SettingsStore& store, const Filter& filter = {});
    void save(SettingsStore& store, const Filter& filter) const;

    // The keys written at exit by the main frame ("Window" and AutoHideMenu) and by the view,
    // and every key the view reads at its first update.
    static bool isFrameExitKey(const char* section, const char* key, unsigned writtenAt);
    static bool isViewExitKey(const char* section, const char* key, unsigned writtenAt);
    static bool isViewKey(const char* section, const char* key, unsigned writtenAt);

private:
    std::array<int, kNumberSettingCount> numbers_;
    std::array<QString, kStringSettingCount> strings_;
};

// The four background colour keys as one 32-bit ARGB value (each part cut to 8 bits), and back.
uint32_t combineColor(int alpha, int red, int green, int blue);
struct ColorParts {
    int alpha, red, green, blue;
};
ColorParts splitColor(uint32_t argb);

// A decimal real number as the C library reads it: the longest valid prefix, 0 when there is none.
double parseDecimalPrefix(const QString& text);

}  // namespace tesuvo::platform
