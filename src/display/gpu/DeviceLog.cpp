#include "display/gpu/DeviceLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace tesuvo::display::gpu {

namespace {

const char* okOrNg(bool ok) {
    return ok ? "OK" : "NG";
}

}  // namespace

void DeviceReport::setVersionNumbers(const QByteArray& versionString) {
    static const QRegularExpression number(QStringLiteral("\\d+"));
    std::vector<int> numbers;
    auto matches = number.globalMatch(QString::fromLatin1(versionString));
    while (matches.hasNext()) numbers.push_back(matches.next().captured().toInt());
    auto at = [&numbers](size_t i) { return i < numbers.size() ? numbers[i] : 0; };
    product = at(0);
    version = at(1);
    // Skip the GL release number when the string has one ("4.5.0 NVIDIA 535.1" has three).
    const size_t driver = versionString.contains("Mesa") || numbers.size() < 4 ? 2 : 3;
    subVersion = at(driver);
    build = at(driver + 1);
}

QByteArray formatDeviceLog(const DeviceReport& r) {
    QByteArray out;
    auto line = [&out](const char* label, const QByteArray& value) {
        out += label;
        out += value;
        out += '\n';
    };
    auto number = [&line](const char* label, long long value) {
        line(label, QByteArray::number(value));
    };
    out += "--- GetAdapterIdentifier ---\n";
    if (!r.identifierRead) {
        out += "err\n";
    } else {
        line("Driver = ", r.driver);
        line("Description = ", r.description);
        line("DeviceName = ", r.deviceName);
        number("Product = ", r.product);
        number("Version = ", r.version);
        number("SubVersion = ", r.subVersion);
        number("Build = ", r.build);
        number("VendorId = ", r.vendorId);
        number("DeviceId = ", r.deviceId);
        number("SubSysId = ", r.subSysId);
        number("Revision = ", r.revision);
        number("WHQLLevel = ", r.whqlLevel);
    }
    out += "\n--- D3DPRESENT_PARAMETERS ---\n";
    number("BackBufferFormat = ", r.backBufferFormat);
    number("BackBufferWidth  = ", r.backBufferWidth);
    number("BackBufferHeight = ", r.backBufferHeight);
    out += "\n--- CheckDeviceFormat ---\n";
    out += QByteArray("DepthFormat::D3DFMT_D16 = ") + okOrNg(r.depthFormatOk) + "\n";
    out += QByteArray("TextureFormat::D3DFMT_A8R8G8B8 = ") + okOrNg(r.textureFormatOk) + "\n";
    out += "\n--- CheckDepthStencilMatch ---\n";
    out += QByteArray("D3DFMT_D16 = ") + okOrNg(r.depthStencilMatch) + "\n";
    out += "\n--- CheckDeviceFormatConversion ---\n";
    if (!r.displayModeRead)
        out += "err\n";
    else
        out += "D3DFMT_X8R8G8B8 -> " + QByteArray::number(r.displayFormat) + " = " +
               okOrNg(r.conversionOk) + "\n";
    out += "\n--- CheckDeviceType ---\n";
    out += "Adapter(" + QByteArray::number(r.displayFormat) + "), BackBuffer(" +
           QByteArray::number(r.backBufferFormat) + ") = " + okOrNg(r.deviceTypeOk) + "\n";
    out += "\n--- GL limits ---\n";
    number("MaxTextureSize = ", r.maxTextureSize);
    number("MaxArrayTextureLayers = ", r.maxArrayLayers);
    return out;
}

bool writeDeviceLog(const QString& folder, const DeviceReport& report, QString* message) {
    if (folder.isEmpty() || !QDir(folder).exists()) {
        if (message) *message = QStringLiteral("Cannot get module path");
        return false;
    }
    QSaveFile file(QDir(folder).filePath(QStringLiteral("tesuvo_d3d.log")));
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
    if (!section.endsWith('\n')) section += '\n';
    return file.write(section) == section.size();
}

}  // namespace tesuvo::display::gpu
