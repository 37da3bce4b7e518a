/*
 * Turns the XML files of a folder into base-texture configurations and works out the size of the
 * texture that holds a picture. LoadBaseTextureFile bounds the file's size and hands its bytes to
 * parseBaseTextureDescription, which walks the XML and calls readElement for every matching start
 * element. A result is either ok with its configurations, or not ok with a reason and no
 * configurations, so a caller does not meet half a file. Nothing is kept between calls.
 */
#include "display/BaseTextureDescription.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace tesuvo::display {

namespace {

// Descriptions are a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxDescriptionBytes = 1 << 20;
// Texture coordinates beyond this repeat the grain more than any picture can show.
constexpr double kMaxCoordinate = 1000;

// One table row: the exact spelling in the XML and the number stored for it.
struct Name {
    const char* text;
    uint32_t value;
};

constexpr Name kColourOps[] = {
    {"D3DTOP_DISABLE", 1},
    {"D3DTOP_SELECTARG1", 2},
    {"D3DTOP_SELECTARG2", 3},
    {"D3DTOP_MODULATE", 4},
    {"D3DTOP_MODULATE2X", 5},
    {"D3DTOP_MODULATE4X", 6},
    {"D3DTOP_ADD", 7},
    {"D3DTOP_ADDSIGNED", 8},
    {"D3DTOP_ADDSIGNED2X", 9},
    {"D3DTOP_SUBTRACT", 10},
    {"D3DTOP_ADDSMOOTH", 11},
    {"D3DTOP_BLENDDIFFUSEALPHA", 12},
    {"D3DTOP_BLENDTEXTUREALPHA", 13},
    {"D3DTOP_BLENDFACTORALPHA", 14},
    {"D3DTOP_BLENDTEXTUREALPHAPM", 15},
    {"D3DTOP_BLENDCURRENTALPHA", 16},
    {"D3DTOP_PREMODULATE", 17},
    {"D3DTOP_MODULATEALPHA_ADDCOLOR", 18},
    {"D3DTOP_MODULATECOLOR_ADDALPHA", 19},
    {"D3DTOP_MODULATEINVALPHA_ADDCOLOR", 20},
    {"D3DTOP_MODULATEINVCOLOR_ADDALPHA", 21},
    {"D3DTOP_BUMPENVMAP", 22},
    {"D3DTOP_BUMPENVMAPLUMINANCE", 23},
    {"D3DTOP_DOTPRODUCT3", 24},
    {"D3DTOP_MULTIPLYADD", 25},
    {"D3DTOP_LERP", 26},
};

// An attribute holds one whole name from this table. A text that joins two, such as
// "D3DTA_TEXTURE|D3DTA_COMPLEMENT", matches no row.
constexpr Name kArguments[] = {
    {"D3DTA_SELECTMASK", 15}, {"D3DTA_DIFFUSE", 0},
    {"D3DTA_CURRENT", 1},     {"D3DTA_TEXTURE", 2},
    {"D3DTA_TFACTOR", 3},     {"D3DTA_SPECULAR", 4},
    {"D3DTA_TEMP", 5},        {"D3DTA_CONSTANT", 6},
    {"D3DTA_COMPLEMENT", 16}, {"D3DTA_ALPHAREPLICATE", 32},
};

constexpr Name kAddressModes[] = {
    {"D3DTADDRESS_WRAP", 1},   {"D3DTADDRESS_MIRROR", 2},     {"D3DTADDRESS_CLAMP", 3},
    {"D3DTADDRESS_BORDER", 4}, {"D3DTADDRESS_MIRRORONCE", 5},
};

// Exact, case-sensitive lookup; the default stays for a name not in the table.
template <size_t N>
void readName(const QXmlStreamAttributes& attributes, const char* key, const Name (&table)[N],
              uint32_t& out) {
    // A missing attribute leaves `out` alone as well, so the initial values in BaseTextureConfig
    // serve as the defaults: without D3DTSS_COLOROP the operation stays 4.
    if (!attributes.hasAttribute(QLatin1String(key))) return;
    const QString value = attributes.value(QLatin1String(key)).toString();
    for (const Name& name : table)
        if (value == QLatin1String(name.text)) {
            out = name.value;
            return;
        }
}

// The leading decimal number of a text, in the C locale ("12.5px" is 12.5); 0 when there is none.
double leadingNumber(const QString& text) {
    // Trimming lets the scan start at the sign or first digit. " -.5e2x" becomes "-.5e2x"; `end`
    // passes the sign (1), the point and digit (3) and the exponent (5), and "-.5e2" gives -50.
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype end = 0;
    if (end < bytes.size() && (bytes[end] == '+' || bytes[end] == '-')) ++end;
    // Set by digits on either side of the point, so ".5" is a number while "-" and "." give 0.
    bool digits = false;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])))
        ++end, digits = true;
    if (end < bytes.size() && bytes[end] == '.') {
        ++end;
        while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])))
            ++end, digits = true;
    }
    if (!digits) return 0;
    if (end < bytes.size() && (bytes[end] == 'e' || bytes[end] == 'E')) {
        // The exponent is scanned with its own index, and `end` moves only once a digit follows:
        // "2e3" is 2000, but "2em" stays 2.
        qsizetype exponent = end + 1;
        if (exponent < bytes.size() && (bytes[exponent] == '+' || bytes[exponent] == '-'))
            ++exponent;
        if (exponent < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[exponent]))) {
            while (exponent < bytes.size() &&
                   std::isdigit(static_cast<unsigned char>(bytes[exponent])))
                ++exponent;
            end = exponent;
        }
    }
    // An exponent too large for a double, as in "1e999", comes back as infinity; both callers test
    // for that with std::isfinite.
    return bytes.left(end).toDouble();
}

// A coordinate attribute: false when present but out of range.
bool readCoordinate(const QXmlStreamAttributes& attributes, const char* key, float& out,
                    QString& error) {
    if (!attributes.hasAttribute(QLatin1String(key))) return true;
    const double value = leadingNumber(attributes.value(QLatin1String(key)).toString());
    // The limits themselves pass: 1000 is accepted, 1000.5 is not. Text without a number reads as
    // 0 and is no error.
    if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) {
        // The second arg() fills both %2 markers.
        error = QStringLiteral("\"%1\" is out of range (-%2 to %2)")
                    .arg(QLatin1String(key))
                    .arg(kMaxCoordinate);
        return false;
    }
    out = float(value);
    return true;
}

// Stops at the first attribute it must refuse, so `error` describes that one alone. The caller
// throws away the partly filled configuration.
std::optional<BaseTextureConfig> readElement(const QXmlStreamAttributes& attributes,
                                             const QString& fileName, QString& error) {
    BaseTextureConfig config;
    config.fileName = fileName;
    if (!attributes.hasAttribute(QLatin1String("image"))) {
        error = QStringLiteral("a \"tesuvoBaseTexture\" element has no \"image\"");
        return std::nullopt;
    }
    config.image = attributes.value(QLatin1String("image")).toString();
    // The pointers lead into `config`, so each accepted coordinate is written in place.
    for (const auto& [key, out] : {std::pair<const char*, float*>{"u0", &config.u0},
                                   {"u1", &config.u1},
                                   {"v0", &config.v0},
                                   {"v1", &config.v1}})
        if (!readCoordinate(attributes, key, *out, error)) return std::nullopt;
    readName(attributes, "D3DSAMP_ADDRESSU", kAddressModes, config.addressU);
    readName(attributes, "D3DSAMP_ADDRESSV", kAddressModes, config.addressV);
    if (attributes.hasAttribute(QLatin1String("D3DRS_TEXTUREFACTOR"))) {
        const double factor =
            leadingNumber(attributes.value(QLatin1String("D3DRS_TEXTUREFACTOR")).toString());
        // Converting a double that does not fit int32_t is undefined behaviour, so the range is
        // tested before the cast below. 4294967295 is therefore refused, while negative values
        // down to -2147483648 are accepted.
        if (!std::isfinite(factor) || factor < -2147483648.0 || factor > 2147483647.0) {
            error = QStringLiteral("\"D3DRS_TEXTUREFACTOR\" is out of range");
            return std::nullopt;
        }
        // The fraction is cut towards zero: 127.9 gives 127. Hexadecimal text such as "0xFF" gives
        // 0, because the number ends at the "x".
        config.factorAlpha = int32_t(factor);
    }
    readName(attributes, "D3DTSS_COLOROP", kColourOps, config.colorOp);
    readName(attributes, "D3DTSS_COLORARG1", kArguments, config.colorArg1);
    readName(attributes, "D3DTSS_COLORARG2", kArguments, config.colorArg2);
    return config;
}

}  // namespace

BaseTextureDescription parseBaseTextureDescription(const QByteArray& xml, const QString& fileName) {
    BaseTextureDescription description;
    QXmlStreamReader reader(xml);
    // Without namespace processing, a prefix that was never declared does not make the XML an
    // error.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("tesuvoBaseTexture")) {
            std::optional<BaseTextureConfig> config =
                readElement(reader.attributes(), fileName, description.error);
            if (!config) {
                // Configurations from earlier elements are dropped too, and reading ends here, so
                // malformed XML further on is not reported.
                description.configs.clear();
                return description;
            }
            description.configs.push_back(std::move(*config));
        }
    }
    // The reader also reports its end after an error, so leaving the loop does not mean success. A
    // file that breaks after a good element is refused here.
    if (reader.hasError()) {
        description.configs.clear();
        description.error = QStringLiteral("malformed XML at line %1: %2")
                                .arg(reader.lineNumber())
                                .arg(reader.errorString());
        return description;
    }
    // Well-formed XML without a matching element also gets here: callers must expect ok with an
    // empty list.
    description.ok = true;
    return description;
}

BaseTextureDescription LoadBaseTextureFile(const QString& folder, const QString& name) {
    BaseTextureDescription refused;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        refused.error = QStringLiteral("cannot be read: ") + file.errorString();
        return refused;
    }
    // Tested before readAll, so an oversized file is not loaded into memory first.
    if (file.size() > kMaxDescriptionBytes) {
        refused.error = QStringLiteral("too large for a description");
        return refused;
    }
    // The configurations keep the name relative to the folder, not the full path.
    return parseBaseTextureDescription(file.readAll(), name);
}

// A 600 x 400 picture gets 1024 x 512: each side doubles from 1 until it is no longer below the
// picture's.
BaseTextureSize baseTextureSize(int pictureWidth, int pictureHeight, int maxTextureSize) {
    const int limit = std::min(maxTextureSize, 8192);
    // This also bounds the doubling below: no side starts above 8192, so the ints cannot overflow.
    // A maxTextureSize of 0 or less refuses every picture.
    if (pictureWidth <= 0 || pictureHeight <= 0 || pictureWidth > limit || pictureHeight > limit)
        return {};
    BaseTextureSize size{1, 1};
    while (size.width < pictureWidth) size.width *= 2;
    while (size.height < pictureHeight) size.height *= 2;
    // Needed when the limit is no power of two: with 3000, a side of 2500 passes the first test
    // but grows to 4096.
    if (size.width > limit || size.height > limit) return {};
    return size;
}

// The entries are bare file names, fit to be passed to LoadBaseTextureFile with the same folder. A
// folder that does not exist gives an empty list.
QStringList listBaseTextureDescriptions(const QString& folder, int limit) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    // Cut after sorting, so the names that come first in the order are the ones kept.
    if (names.size() > limit) names.resize(limit);
    return names;
}

}  // namespace tesuvo::display
