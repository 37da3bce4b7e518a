#pragma once

#include <QSet>
#include <QString>

namespace tesuvo::display {

// A filter effect file: GLSL fragment code of the program's own format. The file defines
// `vec4 technique_tesuvo(vec2 uv, vec4 color)` and may declare uniforms the program recognises
// by name; the host adds the version line, the inputs and `main` when it compiles the code.
struct EffectSource {
    bool ok = false;
    QString error;             // why the file cannot be used
    QString code;              // the file with its includes in place
    QSet<QString> parameters;  // the recognised names the code declares
    // The code names DISABLE_HALF_PIXEL_OFFSET: the picture is drawn without the half-texel
    // shift.
    bool disablesHalfPixelOffset() const {
        return parameters.contains(QStringLiteral("DISABLE_HALF_PIXEL_OFFSET"));
    }
};

// The names the program gives values to (or looks for).
const QStringList& recognisedEffectParameters();

// Reads an effect file. `#include "name"` lines are replaced by the named file, found from the
// folder of the file that includes it (the process's working folder is never changed); a file
// already being included is not included again, so cycles end, nesting stops at 16 levels, and
// code that grows beyond 4 Mi characters with its includes is refused.
// Refused with the reason: a file that cannot be read, an include that cannot be found, or code
// without `technique_tesuvo`.
EffectSource LoadEffectSource(const QString& path);

}  // namespace tesuvo::display
