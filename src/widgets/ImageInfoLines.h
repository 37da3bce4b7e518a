#pragma once

#include "decode/ExifInfo.h"
#include "decode/ImageInfo.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace tesuvo::widgets {

// The lines of the image information window for one shown picture, in their groups: the name
// lines, the plug-in's comment lines, the main EXIF values, the shooting values and the GPS line.
enum class InfoGroup { Name = 0, Comment = 1, ExifMain = 2, ExifSub = 3, Gps = 4 };

struct InfoLine {
    QString text;
    InfoGroup group = InfoGroup::Name;
};

// Which groups to show, and the map address template (section "ImageInfoWindow").
struct InfoWindowOptions {
    bool pluginComment = false;  // ShowSusiePluginComment
    bool exifMain = true;        // ShowExifMainInfo
    bool exifSub = true;         // ShowExifSubInfo
    bool exifGps = true;         // ShowExifGpsInfo
    bool browseMap = true;       // EnableBrowseMapByGps
    QString mapUrl;              // BrowseMapURL, with "$Latitude" and "$Longitude"
    QLocale locale;              // dates are written its way
};

// An EXIF date ("2023:05:06 07:08:09", with sub-seconds when given) written the locale's way,
// seconds kept; the text as it is when it is not such a date.
QString exifDateText(const QString& exifDate, const QString& subseconds, const QLocale& locale);

struct InfoWindowText {
    std::vector<InfoLine> lines;
    QString mapAddress;  // the map address of the GPS line; empty without one
};

// The window's lines for a picture shown from `path` (as the entry composes it) at `zoom`.
InfoWindowText imageInfoLines(const QString& path, const QString& name,
                              const decode::ImageInfo& info, double zoom,
                              const InfoWindowOptions& options);

// A coordinate from degrees, minutes and seconds, summed exactly and negated for the southern
// or western hemisphere.
struct Coordinate {
    double value = 0;
    bool whole = false;  // the exact sum is an integer
};
Coordinate gpsCoordinate(const std::array<decode::Rational, 3>& parts, bool positive);
// As the window writes it: the integer, or six significant digits.
QString formatCoordinate(const Coordinate& coordinate);

}  // namespace tesuvo::widgets
