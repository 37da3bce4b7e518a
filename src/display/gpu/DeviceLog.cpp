/*
 * Lays out a device report as plain text and keeps it in one log file in a given folder. A full
 * write replaces the whole file, including sections appended earlier, so it has to come before the
 * appends that belong to it. Appending works on the same file name in place and creates the file
 * if there is none.
 */
#include "display/gpu/DeviceLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace tesuvo::display::gpu {

QByteArray formatDeviceLog(const DeviceReport& r) {
    QByteArray out;
    auto line = [&out](const char* label, const QByteArray& value) {
        out += label;
        // An empty string prints as "(none)"; a zero from number() still prints as "0".
        out += value.isEmpty() ? QByteArray("(none)") : value;
        out += '\n';
    };
    auto number = [&line](const char* label, long long value) {
        line(label, QByteArray::number(value));
    };
    out += "--- OpenGL driver ---\n";
    line("Vendor = ", r.vendor);
    line("Renderer = ", r.renderer);
    line("Version = ", r.version);
    line("ShadingLanguage = ", r.shadingLanguage);
    line("Context = ", QByteArray::number(r.contextMajor) + '.' +
                           QByteArray::number(r.contextMinor) +
                           (r.coreProfile ? " core" : " compatibility"));
    line("Device = ", r.failure.isEmpty() ? QByteArray("made") : "not made: " + r.failure);
    out += "\n--- Framebuffer ---\n";
    number("Width = ", r.width);
    number("Height = ", r.height);
    line("ColourBits = ", QByteArray::number(r.redBits) + ' ' + QByteArray::number(r.greenBits) +
                              ' ' + QByteArray::number(r.blueBits) + ' ' +
                              QByteArray::number(r.alphaBits));
    number("DepthBits = ", r.depthBits);
    number("StencilBits = ", r.stencilBits);
    number("Samples = ", r.samples);
    out += "\n--- GL limits ---\n";
    number("MaxTextureSize = ", r.maxTextureSize);
    number("MaxArrayTextureLayers = ", r.maxArrayLayers);
    return out;
}

bool writeDeviceLog(const QString& folder, const DeviceReport& report, QString* message) {
    // The empty test is needed because QDir takes an empty path as the current directory, which
    // exists.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        if (message) *message = QStringLiteral("Cannot get module path");
        return false;
    }
    QSaveFile file(QDir(folder).filePath(QStringLiteral("tesuvo_d3d.log")));
    // The bytes go to a temporary file that commit() renames over the log, so a failure at any
    // step leaves the previous log in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(formatDeviceLog(report)) < 0 ||
        !file.commit()) {
        if (message) *message = QStringLiteral("Cannot open Error.log");
        return false;
    }
    return true;
}

bool appendDeviceLog(const QString& folder, const QByteArray& heading, const QByteArray& text) {
    if (folder.isEmpty()) return false;
    QFile file(QDir(folder).filePath(QStringLiteral("tesuvo_d3d.log")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray section = "\n--- " + heading + " ---\n" + text;
    // The newline that opens the next heading gives a blank line between sections only if this
    // text has ended its own line.
    if (!section.endsWith('\n')) section += '\n';
    return file.write(section) == section.size();
}

}  // namespace tesuvo::display::gpu
