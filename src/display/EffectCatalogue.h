#pragma once

#include <QString>

#include <vector>

namespace tesuvo::display {

// The filter effects the program offers: the seven that ship in "TesuvoShader/old/" and the
// user's "*.fx" files in "TesuvoShader/" (menu commands 33324 and up, at most 201), in one list.
// Pure: compiling and drawing them is the view's.
class EffectCatalogue {
public:
    struct Record {
        int commandId = 0;
        QString name;  // the file name, ASCII letters lower-cased
        QString path;  // folder and file name
        QString menuText;
    };

    static constexpr int kFirstUserCommand = 33324;
    static constexpr int kMaxUserEffects = 201;
    static constexpr int kToneCurveRgb = 3;  // index of "tone_curve.fx"

    // The built-in list, then the user's files of `programFolder`/TesuvoShader in name order.
    static EffectCatalogue build(const QString& programFolder);

    const std::vector<Record>& records() const { return records_; }
    // -1 when no record has it.
    int indexOfCommand(int commandId) const;
    // The last record whose name equals `name` lower-cased; -1 when none.
    int indexOfName(const QString& name) const;

private:
    std::vector<Record> records_;
};

// The active effect after a filter menu command for `index`: choosing the active one again
// turns filtering off.
int effectAfterMenuChoice(int active, int index);
// The active effect after "Change shader" with a file name and a mode: 0 none; 2 none when the
// named effect is active already; otherwise the named effect (unchanged when none is named so).
int effectAfterChangeShader(const EffectCatalogue& catalogue, int active, const QString& name,
                            int mode);

}  // namespace tesuvo::display
