#pragma once

#include <QByteArray>
#include <QString>

namespace tesuvo::display::gpu {

// What the diagnostic log "tesuvo_d3d.log" reports about the device made for the view: the
// OpenGL driver (its strings, or the version it offered when the device could not be made),
// the context, the default framebuffer and the limits the display relies on.
struct DeviceReport {
    QByteArray vendor;           // GL_VENDOR
    QByteArray renderer;         // GL_RENDERER
    QByteArray version;          // GL_VERSION
    QByteArray shadingLanguage;  // GL_SHADING_LANGUAGE_VERSION
    int contextMajor = 0, contextMinor = 0;
    bool coreProfile = false;
    QByteArray failure;  // why no device was made; empty when one was

    int width = 0, height = 0;  // the view's framebuffer
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0, stencilBits = 0, samples = 0;

    int maxTextureSize = 0;
    int maxArrayLayers = 0;
};

// The bytes of the log.
QByteArray formatDeviceLog(const DeviceReport& report);

// Writes the log from scratch into the folder; false with the user's message when it cannot
// ("Cannot get module path" for no folder, "Cannot open Error.log" for a file that cannot be
// opened).
bool writeDeviceLog(const QString& folder, const DeviceReport& report, QString* message);

// Adds a section (a heading line and its text) at the end of the log in the folder, as when an
// effect file does not compile; false when the file cannot be opened.
bool appendDeviceLog(const QString& folder, const QByteArray& heading, const QByteArray& text);

}  // namespace tesuvo::display::gpu
