// tesuvoctl keys [--file F]
//
// Prints the key bindings the viewer would use: the defaults, then the key file F (default:
// Tesuvo.key in the settings folder; a missing default file leaves the defaults). One line per
// bound slot: the slot index, a tab, the trigger with its modifiers ("Shift+Ctrl+H"), a tab, and
// the names of its commands.
#include "Verbs.h"
#include "commands/KeySettings.h"
#include "commands/Triggers.h"
#include "platform/Paths.h"

#include <cstdio>

namespace tesuvo::tools {

namespace {

QString triggerText(int slot) {
    const int code = slot / 4;
    QString text;
    if (slot & 2) text += QStringLiteral("Shift+");
    if (slot & 1) text += QStringLiteral("Ctrl+");
    const QString name = commands::triggerName(code);
    return text + (name.isEmpty() ? QStringLiteral("0x%1").arg(code, 2, 16, QChar(u'0')) : name);
}

}  // namespace

int runKeys(const QStringList& arguments) {
    QString path;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--file" && i + 1 < arguments.size() && path.isEmpty())
            path = arguments[++i];
        else
            return usageError("usage: tesuvoctl keys [--file F]");
    }

    commands::KeySettings settings;
    settings.SetDefaults();
    if (path.isEmpty()) {
        settings.LoadFile(platform::Paths::process().settingsDir() + QStringLiteral("Tesuvo.key"));
    } else if (!settings.LoadFile(path)) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be read\n", qPrintable(path));
        return 1;
    }

    QByteArray out;
    for (int slot = 0; slot < commands::KeySettings::kSlotCount; ++slot) {
        if (settings.SlotAt(slot).empty()) continue;
        const QString description = settings.Describe(slot / 4, slot & 2, slot & 1);
        out += QString::number(slot).toUtf8() + '\t' + triggerText(slot).toUtf8() + '\t' +
               description.toUtf8() + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace tesuvo::tools
