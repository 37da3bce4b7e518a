/*
 * Builds the text of the information window from a picture's path, name, size and EXIF values.
 * imageInfoLines runs the groups in the order of InfoGroup, and the helpers append to one shared
 * result, so the lines of a group stay together. EXIF values are read only after has() confirms
 * them, and an absent one leaves its part of the text out. GPS values go through gpsCoordinate for
 * exact arithmetic, and the same coordinates serve both the visible line and the map address.
 */
#include "widgets/ImageInfoLines.h"

#include <QDateTime>

#include "platform/StringTable.h"

namespace tesuvo::widgets {

namespace {

using decode::ExifInfo;
using decode::Rational;

QString caption(int id, const char* english) {
    return platform::translateString(id, english) + QStringLiteral(": ");
}

QString quotient(const Rational& r) {
    // The cast comes before the division so that the fraction survives: 28/10 gives "2.8", where
    // integers would give 2.
    return QString::number(static_cast<double>(r.numerator) / r.denominator, 'g', 6);
}

// For a 4000x3000 picture of 24 bits held at 2000x1500 and zoom 0.5 the text after the name is "
// [4000x3000x24(2000x1500)] 50.0%"; held at full size, the part in parentheses is left out.
QString nameLine(const QString& name, const decode::ImageInfo& info, double zoom) {
    QString line = name + QStringLiteral(" [") + QString::number(info.sourceWidth) + u'x' +
                   QString::number(info.sourceHeight) + u'x' + QString::number(info.colorDepth);
    // A picture decoded smaller only for the view is told at the size a full decode holds.
    const int heldWidth = info.shownWidth();
    const int heldHeight = info.shownHeight();
    // Only the widths are compared, so a held size that differs in height alone is not told.
    if (heldWidth != info.sourceWidth)
        line += u'(' + QString::number(heldWidth) + u'x' + QString::number(heldHeight) +
                QStringLiteral(")]");
    else
        line += u']';
    return line + u' ' + QString::number(zoom * 100, 'f', 1) + u'%';
}

void addMainLines(const ExifInfo& exif, const QLocale& locale, std::vector<InfoLine>& lines) {
    // Maker and model share one line and both are needed: either one alone gives no line.
    if (exif.has("sMarker") && exif.has("sModel"))
        lines.push_back(
            {caption(160, "Model") + exif.maker + u' ' + exif.model, InfoGroup::ExifMain});
    if (exif.has("sDate")) {
        const QString subseconds =
            exif.has("sSubsecTimeOriginal") ? exif.subsecTimeOriginal : QString();
        lines.push_back(
            {caption(161, "Date time") + exifDateText(exif.dateTime, subseconds, locale),
             InfoGroup::ExifMain});
    }
}

void addSubLines(const ExifInfo& exif, std::vector<InfoLine>& lines) {
    // Related values are joined into one string before they get here; when none of them is present
    // the string is still empty and no blank line is added.
    const auto add = [&lines](const QString& line) {
        if (!line.isEmpty()) lines.push_back({line, InfoGroup::ExifSub});
    };
    QString exposure;
    if (exif.has("rExposureTime"))
        exposure = caption(163, "Exposure time") + exif.exposureTime.toString() + u'[' +
                   platform::translateString(164, "sec") + u']';
    if (exif.has("sExposureProgram"))
        exposure += QStringLiteral("  ") + caption(165, "Exposure program") + exif.exposureProgram;
    add(exposure);

    QString aperture;
    if (exif.has("rFNumber")) aperture = caption(166, "F number") + u'F' + quotient(exif.fNumber);
    if (exif.has("rFocalLength"))
        aperture += QStringLiteral("  ") + caption(167, "Focal length") +
                    quotient(exif.focalLength) + QStringLiteral("[mm]");
    add(aperture);

    if (exif.has("nISOSpeedRatings"))
        add(caption(162, "ISO speed") + QString::number(exif.isoSpeed));
    if (exif.has("rExposureBiasValue"))
        add(caption(170, "Exposure bias value") + exif.exposureBias.toString() + u'(' +
            quotient(exif.exposureBias) + QStringLiteral(")[EV]"));
    if (exif.has("rSubjectDistance"))
        add(caption(169, "Subject distance") + exif.subjectDistance.toString() + u'(' +
            quotient(exif.subjectDistance) + QStringLiteral(")[m]"));

    QString light;
    if (exif.has("sLightSource")) light = caption(171, "Light source") + exif.lightSource;
    if (exif.has("sFlash")) light += QStringLiteral("  ") + caption(172, "Flash") + exif.flash;
    add(light);
}

QString replaceFirst(QString text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
    return text;
}

// Takes the whole result, not just its lines, because it also sets mapAddress. That stays empty
// when there is no position, map browsing is off or no template is set, and the window then makes
// no link.
void addGpsLine(const ExifInfo& exif, const InfoWindowOptions& options, InfoWindowText& out) {
    const bool hasLatitude = exif.has("bGpsN") && exif.has("rGpsLatitude");
    const bool hasLongitude = exif.has("bGpsE") && exif.has("rGpsLongitude");
    if (!hasLatitude && !hasLongitude) return;
    Coordinate latitude, longitude;
    QString line;
    if (hasLatitude) {
        // The hemisphere is carried by the sign, not by the letter: a southern latitude of 35.5
        // degrees is written "-35.5°N".
        latitude = gpsCoordinate(exif.gpsLatitude, exif.gpsNorth);
        line += caption(490, "Latitude") + formatCoordinate(latitude) + QStringLiteral("°N  ");
    }
    if (hasLongitude) {
        longitude = gpsCoordinate(exif.gpsLongitude, exif.gpsEast);
        line += caption(491, "Longitude") + formatCoordinate(longitude) + QStringLiteral("°E");
    }
    out.lines.push_back({line, InfoGroup::Gps});
    if (!options.browseMap || options.mapUrl.isEmpty()) return;
    QString address = options.mapUrl;
    // Eight significant digits here against six in the visible line, so the map gets the finer
    // position. QString::number writes a decimal point in any locale, which keeps the address
    // independent of the user's language.
    address =
        replaceFirst(address, QStringLiteral("$Latitude"), QString::number(latitude.value, 'g', 8));
    address = replaceFirst(address, QStringLiteral("$Longitude"),
                           QString::number(longitude.value, 'g', 8));
    out.mapAddress = address;
}

}  // namespace

Coordinate gpsCoordinate(const std::array<Rational, 3>& parts, bool positive) {
    // degrees + minutes / 60 + seconds / 3600 over the common denominator b * d * f * 3600: each
    // factor is below 2^31, so every product stays below 2^106 and fits 128 bits.
    using Wide = __int128;
    const Wide b = parts[0].denominator, d = parts[1].denominator, f = parts[2].denominator;
    // A zero denominator in any part makes the sum undefined; the default result, value 0 and not
    // whole, is returned before anything is divided.
    if (b == 0 || d == 0 || f == 0) return {};
    // With 35/1, 30/1 and 0/1 the numerator is 35 * 3600 + 30 * 60 = 127800 over 3600.
    Wide numerator = Wide(parts[0].numerator) * d * f * 3600 +
                     Wide(parts[1].numerator) * b * f * 60 + Wide(parts[2].numerator) * b * d;
    Wide denominator = b * d * f * 3600;
    Wide a = numerator < 0 ? -numerator : numerator, c = denominator;
    // Euclid's algorithm on the absolute numerator, leaving the greatest common divisor in a. For
    // 127800 and 3600 it is 1800, which reduces the fraction to 71/2, or 35.5. A zero numerator
    // leaves the denominator itself in a, so the fraction becomes 0/1 and counts as whole.
    while (c != 0) {
        const Wide r = a % c;
        a = c;
        c = r;
    }
    if (a > 1) {
        numerator /= a;
        denominator /= a;
    }
    if (!positive) numerator = -numerator;
    Coordinate result;
    // This test holds only for the reduced fraction: 7200/3600 is whole, but shows it only as 2/1.
    result.whole = denominator == 1;
    result.value = static_cast<double>(numerator) / static_cast<double>(denominator);
    return result;
}

QString formatCoordinate(const Coordinate& coordinate) {
    // Written as an integer, since the 'g' format would turn to an exponent from 1000000 on.
    if (coordinate.whole) return QString::number(static_cast<qlonglong>(coordinate.value));
    return QString::number(coordinate.value, 'g', 6);
}

QString exifDateText(const QString& exifDate, const QString& subseconds, const QLocale& locale) {
    const QDateTime when =
        QDateTime::fromString(exifDate.trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // Only digits may pass, because the text is put between quotes in the time format below, where
    // a quote of its own would end the literal early.
    bool digits = !subseconds.isEmpty();
    for (QChar c : subseconds) digits = digits && c.isDigit();
    if (!when.isValid()) return digits ? exifDate + u'.' + subseconds : exifDate;
    // The locale's short date and time, with the seconds (and their fraction) kept.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Short formats often lack seconds: "h:mm AP" becomes "h:mm:ss AP". This must come before the
    // fraction is added, which looks for "ss".
    if (!time.contains(u's')) time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    // The fraction goes in as quoted literal text: "45" turns "ss" into "ss'.45'", so the
    // formatter copies the digits unchanged.
    if (digits) time.replace(QStringLiteral("ss"), QStringLiteral("ss'.") + subseconds + u'\'');
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), time);
}

InfoWindowText imageInfoLines(const QString& path, const QString& name,
                              const decode::ImageInfo& info, double zoom,
                              const InfoWindowOptions& options) {
    InfoWindowText out;
    out.lines.push_back({path, InfoGroup::Name});
    out.lines.push_back({nameLine(name, info, zoom), InfoGroup::Name});
    if (options.pluginComment)
        for (const QString& comment : info.commentLines)
            out.lines.push_back({comment, InfoGroup::Comment});
    // The order of these calls matters to the window, which draws a separator wherever the group
    // changes from one line to the next.
    if (options.exifMain) addMainLines(info.exif, options.locale, out.lines);
    if (options.exifSub) addSubLines(info.exif, out.lines);
    if (options.exifGps) addGpsLine(info.exif, options, out);
    return out;
}

}  // namespace tesuvo::widgets
