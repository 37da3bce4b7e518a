#pragma once

#include <QByteArray>
#include <QString>

namespace tesuvo::display::gpu {

// What the diagnostic log "tesuvo_d3d.log" reports about the device made for the view: the
// adapter (from the GL strings), the back buffer and the format checks.
struct DeviceReport {
    bool identifierRead = true;
    QByteArray driver;       // GL_VERSION
    QByteArray description;  // GL_RENDERER
    QByteArray deviceName;   // GL_VENDOR
    int product = 0, version = 0, subVersion = 0, build = 0;
    int vendorId = 0, deviceId = 0, subSysId = 0, revision = 0, whqlLevel = 0;

    int backBufferFormat = 0;  // GL internal format of the default framebuffer's colour
    int backBufferWidth = 0, backBufferHeight = 0;
    int depthFormat = 0;  // GL internal format of its depth buffer
    bool depthFormatOk = false;
    bool textureFormatOk = false;
    bool depthStencilMatch = false;
    bool displayModeRead = true;
    int displayFormat = 0;
    bool conversionOk = false;
    bool deviceTypeOk = false;
    int maxTextureSize = 0;
    int maxArrayLayers = 0;

    // Product, version, sub-version and build from a GL version string such as
    // "4.5 (Core Profile) Mesa 22.3.6": the GL major and minor version, then the driver's first
    // two numbers.
    void setVersionNumbers(const QByteArray& versionString);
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
