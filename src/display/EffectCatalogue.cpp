/*
 * Builds the ordered list of filter effects and decides which one is active after a command. The
 * active effect is an index into that list, with -1 for none; menu commands and file names are
 * turned into such indexes by the two lookups. Built-in effects come before the user's files, so
 * their indexes do not depend on the folder's content.
 */
#include "display/EffectCatalogue.h"

#include "platform/FileListEntry.h"

#include <QDir>

namespace tesuvo::display {

namespace {

struct BuiltIn {
    int commandId;
    const char* file;
    const char* menuText;
};

// The order matters: kToneCurveRgb is the index of "tone_curve.fx" here. The file names must be
// lower case, since indexOfName compares with a lower-cased name.
constexpr BuiltIn kBuiltIns[] = {
    {32809, "grayscale.fx", "Grayscale"},
    {32806, "sepia.fx", "Sepia"},
    {32808, "nega.fx", "Nega"},
    {32876, "tone_curve.fx", "Enable tone curve (RGB)"},
    {32877, "tone_curve_y.fx", "Enable tone curve (YIQ)"},
    {33101, "edge_emphasis.fx", "Edge emphasis"},
    {33102, "unsharpness.fx", "Unsharpness"},
};

}  // namespace

EffectCatalogue EffectCatalogue::build(const QString& programFolder) {
    EffectCatalogue catalogue;
    const QDir builtIns(programFolder + QStringLiteral("/TesuvoShader/old"));
    for (const BuiltIn& effect : kBuiltIns) {
        const QString file = QString::fromLatin1(effect.file);
        catalogue.records_.push_back({effect.commandId, file, builtIns.filePath(file),
                                      QString::fromLatin1(effect.menuText)});
    }
    const QDir user(programFolder + QStringLiteral("/TesuvoShader"));
    const QStringList files = user.entryList({QStringLiteral("*.fx"), QStringLiteral("*.FX"),
                                              QStringLiteral("*.Fx"), QStringLiteral("*.fX")},
                                             QDir::Files, QDir::Name);
    int commandId = kFirstUserCommand;
    for (const QString& file : files) {
        // User commands run from 33324 to 33524; files after the 201st are left out.
        if (commandId >= kFirstUserCommand + kMaxUserEffects) break;
        // Only the lookup name is lower-cased. The path keeps the file's spelling, which
        // case-sensitive file systems need.
        catalogue.records_.push_back(
            {commandId++, filelist::asciiLower(file), user.filePath(file), file});
    }
    return catalogue;
}

int EffectCatalogue::indexOfCommand(int commandId) const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].commandId == commandId) return int(i);
    return -1;
}

int EffectCatalogue::indexOfName(const QString& name) const {
    const QString lower = filelist::asciiLower(name);
    int found = -1;
    // Runs to the end so that a later record wins: a user's "Sepia.fx" is found instead of the
    // built-in at index 1.
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].name == lower) found = int(i);
    return found;
}

int effectAfterMenuChoice(int active, int index) {
    return index == active ? -1 : index;
}

int effectAfterChangeShader(const EffectCatalogue& catalogue, int active, const QString& name,
                            int mode) {
    if (mode == 0) return -1;
    const int named = catalogue.indexOfName(name);
    if (mode == 2 && named >= 0 && named == active) return -1;
    return named >= 0 ? named : active;
}

}  // namespace tesuvo::display
