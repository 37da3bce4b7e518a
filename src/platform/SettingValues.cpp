/*
 * Decides which values a setting accepts and applies assignments given as text. An assignment is
 * split into section, key and value, looked up among the number keys and then the string keys, and
 * a number has to pass the value check before it reaches the store. The check reports by text: an
 * empty string means accepted, anything else is the reason shown to the user.
 */
#include "platform/SettingValues.h"

#include <QStringList>

namespace tesuvo::platform {

namespace {

struct RangeDef {
    NumberSetting id;
    SettingRange range;
};

// Only range rows produce entries here; the other row kinds of the table file have to expand to
// nothing.
constexpr RangeDef kRangeTable[] = {
#define TESUVO_RANGE(key, minimum, maximum, step) {NumberSetting::key, {minimum, maximum, step}},
#include "platform/SettingsTable.def"
#undef TESUVO_RANGE
};

bool hasChoices(NumberSetting id) {
    for (const ChoiceDef& choice : settingChoices())
        if (choice.id == id) return true;
    return false;
}

}  // namespace

// No result means that the table sets no range for the key; it is not an error.
std::optional<SettingRange> settingRange(NumberSetting id) {
    for (const RangeDef& row : kRangeTable)
        if (row.id == id) return row.range;
    return std::nullopt;
}

QString checkSettingValue(NumberSetting id, int value) {
    const NumberSettingDef& def = definition(id);
    const QString name =
        QStringLiteral("%1.%2").arg(QLatin1String(def.section), QLatin1String(def.key));
    // The three tests are independent, and a value has to pass each one that applies to its key.
    if (def.isFlag && value != 0 && value != 1)
        return QStringLiteral("%1 is a flag: 0 or 1").arg(name);
    if (hasChoices(id) && !choiceName(id, value)) {
        QStringList values;
        for (const ChoiceDef& choice : settingChoices())
            if (choice.id == id) values << QString::number(choice.value);
        return QStringLiteral("%1 takes one of %2").arg(name, values.join(QStringLiteral(", ")));
    }
    if (const std::optional<SettingRange> range = settingRange(id)) {
        // Taken in 64 bits because it is computed before the range test: 2147483647 minus a
        // negative minimum would overflow an int. With minimum 10, maximum 50 and step 5, the
        // value 22 has offset 12 and is refused, while 25 has offset 15 and passes. The step is a
        // divisor, so a table row must not give 0.
        const int64_t offset = int64_t(value) - range->minimum;
        if (value < range->minimum || value > range->maximum || offset % range->step != 0)
            return range->step == 1 ? QStringLiteral("%1 is between %2 and %3")
                                          .arg(name)
                                          .arg(range->minimum)
                                          .arg(range->maximum)
                                    : QStringLiteral("%1 is between %2 and %3 in steps of %4")
                                          .arg(name)
                                          .arg(range->minimum)
                                          .arg(range->maximum)
                                          .arg(range->step);
    }
    return {};
}

QString normalisedPluginFolder(const QString& path) {
    // An empty path stays empty; adding the slash would turn it into the root folder.
    if (path.isEmpty()) return path;
    const QChar last = path.back();
    if (last == u'/' || last == u'\\' || last == u':') return path;
    return path + u'/';
}

bool assignSetting(SettingsStore* store, const QString& assignment, QString* error) {
    const auto fail = [error](const QString& message) {
        if (error) *error = message;
        return false;
    };
    // The first "=" ends the name and the last dot before it ends the section, so "A.B.Key=x=y"
    // gives section "A.B", key "Key" and value "x=y".
    const qsizetype equals = assignment.indexOf(u'=');
    const QString name = assignment.left(equals);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 would mean an empty section, so it is refused like a missing dot.
    if (equals < 0 || dot <= 0)
        return fail(QStringLiteral("%1: not of the form Section.Key=value").arg(assignment));
    const QString section = name.left(dot), key = name.mid(dot + 1);
    const QString text = assignment.mid(equals + 1);
    const auto same = [](const char* a, const QString& b) {
        return QString::compare(QLatin1String(a), b, Qt::CaseInsensitive) == 0;
    };
    for (const NumberSettingDef& def : numberSettings()) {
        if (!same(def.section, section) || !same(def.key, key)) continue;
        bool ok = false;
        // Spaces around a number are dropped; empty text and numbers too large for an int clear
        // ok.
        const int value = text.trimmed().toInt(&ok);
        if (!ok) return fail(QStringLiteral("%1: \"%2\" is not a whole number").arg(name, text));
        if (const QString why = checkSettingValue(def.id, value); !why.isEmpty()) return fail(why);
        if (store) store->write(def.id, value);
        return true;
    }
    // Text values are stored with their spaces, as they may be meant.
    for (const StringSettingDef& def : stringSettings()) {
        if (!same(def.section, section) || !same(def.key, key)) continue;
        if (store)
            store->write(def.id, def.id == StringSetting::SusiePathName
                                     ? normalisedPluginFolder(text)
                                     : text);
        return true;
    }
    return fail(QStringLiteral("%1: no such setting").arg(name));
}

}  // namespace tesuvo::platform
