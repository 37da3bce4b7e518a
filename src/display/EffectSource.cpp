/*
 * Loads an effect file, puts its includes in place and checks the resulting text. readInto works
 * depth first, appending every file to one shared string while a shared stack holds the files
 * still being read. LoadEffectSource then searches the finished text for the required function and
 * the recognised names. On failure the code is empty and the error says why.
 */
#include "display/EffectSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tesuvo::display {

namespace {

// The effect file itself is depth 0, so an include at depth 16 is still read and one at 17 is
// refused.
constexpr int kMaxIncludeDepth = 16;
constexpr qint64 kMaxEffectBytes = 1 << 20;
// The code with its includes in place: a file included again and again could grow it without end.
constexpr qsizetype kMaxCodeChars = qsizetype(4) << 20;

// `including` holds only the files now open, not all those seen: a file included twice side by
// side is inserted twice, while in a.fx, b.fx, a.fx the inner a.fx adds nothing. A false return
// leaves the stack and `out` unfinished, so the whole load must be given up.
bool readInto(const QString& path, QStringList& including, int depth, QString& out,
              QString& error) {
    // The canonical path resolves links and "..", so one file reached by two spellings compares
    // equal in the cycle test. It is empty for a file that does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        error = QStringLiteral("%1: not found").arg(path);
        return false;
    }
    if (including.contains(canonical)) return true;  // a cycle: included once
    if (depth > kMaxIncludeDepth) {
        error =
            QStringLiteral("%1: includes nested deeper than %2").arg(path).arg(kMaxIncludeDepth);
        return false;
    }
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > kMaxEffectBytes) {
        error = QStringLiteral("%1: too large for an effect").arg(path);
        return false;
    }
    including.push_back(canonical);
    // Only the quoted form at the start of a line matches; `//#include "a"` stays ordinary text.
    // Whatever follows the closing quote is dropped with the line.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    const QDir folder = QFileInfo(canonical).absoluteDir();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = include.match(line);
        if (!match.hasMatch()) {
            out += line;
            out += u'\n';
            continue;
        }
        const QString name = match.captured(1);
        // No file name holds a NUL: refused here with a reason, before any file lookup.
        if (name.contains(QChar(u'\0'))) {
            error = QStringLiteral("%1: an include name holds a NUL character").arg(path);
            return false;
        }
        if (!readInto(folder.filePath(name), including, depth + 1, out, error)) return false;
        // Tested after each include at every level, so repeated includes are stopped while the
        // text is still growing.
        if (out.size() > kMaxCodeChars) {
            error = QStringLiteral("%1: too large with its includes").arg(path);
            return false;
        }
    }
    including.pop_back();
    return true;
}

}  // namespace

const QStringList& recognisedEffectParameters() {
    static const QStringList names = {
        QStringLiteral("ModelViewProjMatrix"), QStringLiteral("OneTexelDiff"),
        QStringLiteral("TextureSize"),         QStringLiteral("ToneCurveTexture"),
        QStringLiteral("PictureTexture"),      QStringLiteral("DISABLE_HALF_PIXEL_OFFSET"),
    };
    return names;
}

EffectSource LoadEffectSource(const QString& path) {
    EffectSource source;
    QStringList including;
    if (!readInto(path, including, 0, source.code, source.error)) {
        source.code.clear();
        return source;
    }
    // The search covers the includes too, so the function may stand in an included file.
    static const QRegularExpression function(QStringLiteral(R"(\bvec4\s+technique_tesuvo\s*\()"));
    if (!function.match(source.code).hasMatch()) {
        source.error =
            QStringLiteral("%1: no function vec4 technique_tesuvo(vec2, vec4)").arg(path);
        source.code.clear();
        return source;
    }
    for (const QString& name : recognisedEffectParameters()) {
        // Whole words only: "MyTextureSize" does not count as "TextureSize".
        const QRegularExpression word(QStringLiteral(R"(\b%1\b)").arg(name));
        if (word.match(source.code).hasMatch()) source.parameters.insert(name);
    }
    source.ok = true;
    return source;
}

}  // namespace tesuvo::display
