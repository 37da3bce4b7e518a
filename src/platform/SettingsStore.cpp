/*
 * Turns the rows of one table file into arrays of setting definitions, so that settings are read
 * and written by id instead of by section and key. The store finds the row of an id, takes
 * section, key and default from it and passes the call to the ini file underneath. A snapshot
 * keeps values in arrays indexed by the same ids, filled from the store and written back through a
 * filter. All this relies on array order matching enum order. The functions at the end pack
 * colours and parse numbers without touching the store.
 */
#include "platform/SettingsStore.h"

#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tesuvo::platform {

namespace {

// The table file is included again with other macro bodies: number rows become entries and string
// rows vanish. "#key" makes the key text from the enum name, so the two cannot differ. INT_MIN as
// the minimum means no lower limit.
constexpr NumberSettingDef kNumberTable[] = {
#define TESUVO_FLAG(key, section, fallback, written) \
    {NumberSetting::key, section, #key, true, fallback, written, INT_MIN},
#define TESUVO_NUMBER(key, section, fallback, written) \
    {NumberSetting::key, section, #key, false, fallback, written, INT_MIN},
#define TESUVO_NUMBER_MIN(key, section, fallback, written, minimum) \
    {NumberSetting::key, section, #key, false, fallback, written, minimum},
#define TESUVO_STRING(key, section, fallback, written)
#include "platform/SettingsTable.def"
#undef TESUVO_FLAG
#undef TESUVO_NUMBER
#undef TESUVO_NUMBER_MIN
#undef TESUVO_STRING
};

constexpr StringSettingDef kStringTable[] = {
#define TESUVO_FLAG(key, section, fallback, written)
#define TESUVO_NUMBER(key, section, fallback, written)
#define TESUVO_NUMBER_MIN(key, section, fallback, written, minimum)
#define TESUVO_STRING(key, section, fallback, written) \
    {StringSetting::key, section, #key, fallback, written},
#include "platform/SettingsTable.def"
#undef TESUVO_FLAG
#undef TESUVO_NUMBER
#undef TESUVO_NUMBER_MIN
#undef TESUVO_STRING
};

// A key has one row for each of its named values, so this array is searched and cannot be indexed
// by id.
constexpr ChoiceDef kChoiceTable[] = {
#define TESUVO_CHOICE(key, name, value) {NumberSetting::key, #name, value},
#include "platform/SettingsTable.def"
#undef TESUVO_CHOICE
};

// These compare only the counts. The order matches because the enums and the arrays are generated
// from the same rows.
static_assert(std::size(kNumberTable) == kNumberSettingCount);
static_assert(std::size(kStringTable) == kStringSettingCount);

int clampToMinimum(const NumberSettingDef& def, int value) {
    return std::max(value, def.minimum);
}

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

std::span<const NumberSettingDef> numberSettings() {
    return kNumberTable;
}
std::span<const StringSettingDef> stringSettings() {
    return kStringTable;
}
std::span<const ChoiceDef> settingChoices() {
    return kChoiceTable;
}

const char* choiceName(NumberSetting id, int value) {
    for (const ChoiceDef& choice : kChoiceTable)
        if (choice.id == id && choice.value == value) return choice.name;
    return nullptr;
}

// The id is used directly as the index without a check, so Count must not be passed.
const NumberSettingDef& definition(NumberSetting id) {
    return kNumberTable[static_cast<int>(id)];
}
const StringSettingDef& definition(StringSetting id) {
    return kStringTable[static_cast<int>(id)];
}

SettingsStore::SettingsStore(QString iniPath) : file_(std::move(iniPath)) {}

SettingsStore& SettingsStore::process() {
    // Built on first use, which also settles the process's folders; C++ makes this initialisation
    // thread-safe.
    static SettingsStore store(Paths::process().settingsFile());
    return store;
}

int SettingsStore::readNumber(const QString& section, const QString& key, int fallback) const {
    return file_.readNumber(section, key, fallback);
}

void SettingsStore::writeNumber(const QString& section, const QString& key, int value) {
    file_.writeNumber(section, key, value);  // a failed write is not reported
}

QString SettingsStore::readString(const QString& section, const QString& key,
                                  const QString& fallback) const {
    return file_.readString(section, key, fallback);
}

void SettingsStore::writeString(const QString& section, const QString& key, const QString& value) {
    file_.writeString(section, key, value);  // a failed write is not reported
}

int SettingsStore::read(NumberSetting id) const {
    const NumberSettingDef& def = definition(id);
    // The limit is applied on reading too, since the file may hold a smaller number: with minimum
    // 1, a stored 0 is read as 1. The default goes through the same limit.
    return clampToMinimum(def, readNumber(latin1(def.section), latin1(def.key), def.fallback));
}

QString SettingsStore::read(StringSetting id) const {
    const StringSettingDef& def = definition(id);
    // Defaults are decoded as UTF-8, unlike section and key names, which are read as Latin-1.
    return readString(latin1(def.section), latin1(def.key), QString::fromUtf8(def.fallback));
}

void SettingsStore::write(NumberSetting id, int value) {
    const NumberSettingDef& def = definition(id);
    writeNumber(latin1(def.section), latin1(def.key), clampToMinimum(def, value));
}

void SettingsStore::write(StringSetting id, const QString& value) {
    const StringSettingDef& def = definition(id);
    writeString(latin1(def.section), latin1(def.key), value);
}

// The number array has no initialiser of its own, so this loop is what gives its elements defined
// values.
SettingsSnapshot::SettingsSnapshot() {
    for (const NumberSettingDef& def : kNumberTable)
        numbers_[static_cast<size_t>(def.id)] = def.fallback;
    for (const StringSettingDef& def : kStringTable)
        strings_[static_cast<size_t>(def.id)] = QString::fromUtf8(def.fallback);
}

void SettingsSnapshot::setNumber(NumberSetting id, int value) {
    // Limited here as well, so that the snapshot holds the same number that a save followed by a
    // load would give.
    numbers_[static_cast<size_t>(id)] = clampToMinimum(definition(id), value);
}

// Keys the filter turns down keep the value they had. The test for an empty filter comes first
// because calling an empty std::function throws.
void SettingsSnapshot::load(const SettingsStore& store, const Filter& filter) {
    for (const NumberSettingDef& def : kNumberTable)
        if (!filter || filter(def.section, def.key, def.writtenAt))
            numbers_[static_cast<size_t>(def.id)] = store.read(def.id);
    for (const StringSettingDef& def : kStringTable)
        if (!filter || filter(def.section, def.key, def.writtenAt))
            strings_[static_cast<size_t>(def.id)] = store.read(def.id);
}

void SettingsSnapshot::save(SettingsStore& store, const Filter& filter) const {
    // Has to stay a named variable: it spans both loops, whereas a temporary would end before the
    // first write.
    const IniFile::BatchWrite batch(store.file());
    for (const NumberSettingDef& def : kNumberTable)
        if (filter(def.section, def.key, def.writtenAt))
            store.write(def.id, numbers_[static_cast<size_t>(def.id)]);
    for (const StringSettingDef& def : kStringTable)
        if (filter(def.section, def.key, def.writtenAt))
            store.write(def.id, strings_[static_cast<size_t>(def.id)]);
}

// Has the signature of Filter, so it can be passed to load and save directly. Exit | Frame (2 +
// 256 = 258) passes here; Exit alone goes to the view's filter below.
bool SettingsSnapshot::isFrameExitKey(const char*, const char*, unsigned writtenAt) {
    return (writtenAt & Exit) && (writtenAt & Frame);
}

bool SettingsSnapshot::isViewExitKey(const char*, const char*, unsigned writtenAt) {
    return (writtenAt & Exit) && !(writtenAt & Frame);
}

// Covers the view's exit keys as well, so what it writes at exit has been read before.
bool SettingsSnapshot::isViewKey(const char* section, const char* key, unsigned writtenAt) {
    return (writtenAt & View) || isViewExitKey(section, key, writtenAt);
}

// Masking keeps a part from spilling into its neighbours: 256 becomes 0 and -1 becomes 255. The
// cast comes before the shift because 255 << 24 does not fit an int. Parts 255, 16, 32, 48 give
// 0xFF102030.
uint32_t combineColor(int alpha, int red, int green, int blue) {
    return (static_cast<uint32_t>(alpha & 0xFF) << 24) | (static_cast<uint32_t>(red & 0xFF) << 16) |
           (static_cast<uint32_t>(green & 0xFF) << 8) | static_cast<uint32_t>(blue & 0xFF);
}

ColorParts splitColor(uint32_t argb) {
    return {static_cast<int>((argb >> 24) & 0xFF), static_cast<int>((argb >> 16) & 0xFF),
            static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

// from_chars ignores the locale, so the decimal separator is a point everywhere. "12.5px" gives
// 12.5 and "abc" gives 0.
double parseDecimalPrefix(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // A number outside the range of double also reports an error and gives 0.
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace tesuvo::platform
