/*
 * Builds picture records by hand and checks the text lines an info window gets for them: the path,
 * the name with size and zoom, then EXIF, GPS or plug-in lines. EXIF values and the list of keys
 * present are filled in separately, so a test has to set both. The options decide which groups
 * appear, the locale of dates and the map address. Comparing lists of texts also catches a line
 * that is extra or out of order.
 */
#include "widgets/ImageInfoLines.h"

#include <gtest/gtest.h>

using namespace tesuvo::widgets;
using tesuvo::decode::ImageInfo;
using tesuvo::decode::Rational;

namespace {

// The source size and the held size start out equal, so the name line has no bracketed size until
// a test changes one of them.
ImageInfo picture(int width, int height) {
    ImageInfo info;
    info.sourceWidth = info.width = width;
    info.sourceHeight = info.height = height;
    info.colorDepth = 24;
    return info;
}

void present(ImageInfo& info, std::initializer_list<const char*> keys) {
    for (const char* key : keys) info.exif.presentKeys << QString::fromLatin1(key);
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns one.
Rational r(int numerator, int denominator) {
    Rational value;
    EXPECT_TRUE(Rational::make(numerator, denominator, value));
    return value;
}

// Drops the group of each line so that texts compare as a plain list; tests that care about groups
// read the lines themselves.
QStringList texts(const InfoWindowText& text) {
    QStringList out;
    for (const InfoLine& line : text.lines) out << line.text;
    return out;
}

}  // namespace

TEST(ImageInfoLines, WithoutExifOnlyTheTwoNameLines) {
    ImageInfo info = picture(4000, 3000);
    // Set from the start to show that the default options leave it out; it appears below once
    // pluginComment is on.
    info.commentLines << QStringLiteral("from a plug-in");
    const InfoWindowText text =
        imageInfoLines(QStringLiteral("/p/a.jpg"), QStringLiteral("a.jpg"), info, 0.5, {});
    EXPECT_EQ(texts(text), (QStringList{"/p/a.jpg", "a.jpg [4000x3000x24] 50.0%"}));  // no "(" part
    EXPECT_TRUE(text.mapAddress.isEmpty());

    InfoWindowOptions withComments;
    withComments.pluginComment = true;
    info.width = 2400;
    info.height = 1800;  // held reduced
    EXPECT_EQ(
        texts(imageInfoLines("/p/a.jpg", "a.jpg", info, 1.0, withComments)),
        (QStringList{"/p/a.jpg", "a.jpg [4000x3000x24(2400x1800)] 100.0%", "from a plug-in"}));

    // Decoded smaller only for the view: told at the size a full decode holds.
    ImageInfo forView = picture(4000, 3000);
    forView.width = 1000;
    forView.height = 750;
    // With the full size equal to the source size no bracket is written, although only 1000x750
    // pixels are held.
    forView.fullWidth = 4000;
    forView.fullHeight = 3000;
    EXPECT_EQ(texts(imageInfoLines("/p/a.jpg", "a.jpg", forView, 0.25, {}))[1],
              QStringLiteral("a.jpg [4000x3000x24] 25.0%"));
}

TEST(ImageInfoLines, ExifDatesAreWrittenTheLocalesWay) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(exifDateText("2023:05:06 17:08:09", "", american), "5/6/23 5:08:09 PM");
    // The subsecond digits are appended as text after a dot, and an empty string adds no dot. The
    // same holds below for a date that cannot be read.
    EXPECT_EQ(exifDateText("2023:05:06 17:08:09", "5", german), "06.05.23 17:08:09.5");
    // Not a date the EXIF way: as it is.
    EXPECT_EQ(exifDateText("    :  :     :  :  ", "", german), "    :  :     :  :  ");
    EXPECT_EQ(exifDateText("2023:13:45 99:00:00", "12", german), "2023:13:45 99:00:00.12");
}

TEST(ImageInfoLines, ExifLinesInTheirGroupsAndOrder) {
    ImageInfo info = picture(100, 80);
    auto& exif = info.exif;
    present(info,
            {"sMarker", "sModel", "sDate", "sSubsecTimeOriginal", "rExposureTime", "rFNumber",
             "rFocalLength", "nISOSpeedRatings", "rExposureBiasValue", "sLightSource", "sFlash"});
    exif.maker = "Maker";
    exif.model = "M1";
    exif.dateTime = "2024:01:02 03:04:05";
    exif.subsecTimeOriginal = "25";
    exif.exposureTime = r(1, 250);
    exif.fNumber = r(28, 10);
    exif.focalLength = r(50, 1);
    exif.isoSpeed = 400;
    exif.exposureBias = r(-1, 3);
    exif.lightSource = "Daylight";
    exif.flash = "Off";
    InfoWindowOptions british;
    british.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    const InfoWindowText text = imageInfoLines("/a.jpg", "a.jpg", info, 1, british);
    // Skips the two name lines. Eleven keys make seven lines, since maker and model, date and
    // subseconds, F number and focal length, and light source and flash share one. Exposure time
    // stays a fraction, while the F number 28/10 is written as 2.8.
    EXPECT_EQ(texts(text).mid(2), (QStringList{
                                      "Model: Maker M1",
                                      "Date time: 02/01/2024 03:04:05.25",
                                      "Exposure time: 1/250[sec]",
                                      "F number: F2.8  Focal length: 50[mm]",
                                      "ISO speed: 400",
                                      "Exposure bias value: -1/3(-0.333333)[EV]",
                                      "Light source: Daylight  Flash: Off",
                                  }));
    EXPECT_EQ(text.lines[2].group, InfoGroup::ExifMain);
    EXPECT_EQ(text.lines[4].group, InfoGroup::ExifSub);

    InfoWindowOptions noSub;
    noSub.exifSub = false;
    // Two name lines plus model and date remain, so the date belongs to the main group and goes on
    // showing without the sub group.
    EXPECT_EQ(imageInfoLines("/a.jpg", "a.jpg", info, 1, noSub).lines.size(), 4u);
}

// The two spaces separate it from the F number on a shared line, and they stay when there is no F
// number before them.
TEST(ImageInfoLines, FocalLengthAloneStartsWithTwoSpaces) {
    ImageInfo info = picture(10, 10);
    present(info, {"rFocalLength"});
    info.exif.focalLength = r(185, 10);
    EXPECT_EQ(texts(imageInfoLines("/a.jpg", "a.jpg", info, 1, {})).last(),
              QStringLiteral("  Focal length: 18.5[mm]"));
}

TEST(ImageInfoLines, GpsInDecimalDegreesAndTheMapAddress) {
    ImageInfo info = picture(10, 10);
    present(info, {"bGpsN", "rGpsLatitude", "bGpsE", "rGpsLongitude"});
    info.exif.gpsNorth = false;  // south
    // The seconds exceed 60 on purpose: they are simply divided by 3600 and added, not rejected or
    // limited.
    info.exif.gpsLatitude = {r(33, 1), r(52, 1), r(123456789, 1000000)};
    info.exif.gpsEast = true;
    info.exif.gpsLongitude = {r(151, 1), r(12, 1), r(36, 1)};  // exactly 151.21
    InfoWindowOptions options;
    options.mapUrl = QStringLiteral("https://maps.example/?q=$Latitude,$Longitude&z=$Latitude");
    const InfoWindowText text = imageInfoLines("/a.jpg", "a.jpg", info, 1, options);
    ASSERT_EQ(text.lines.size(), 3u);
    EXPECT_EQ(text.lines[2].group, InfoGroup::Gps);
    // 33 + 52/60 + 123.456789/3600 = 33.90096022: negative, still followed by "°N".
    EXPECT_EQ(text.lines[2].text, QStringLiteral("Latitude: -33.901°N  Longitude: 151.21°E"));
    // Only the first $Latitude is replaced; the second stays as written. The address keeps more
    // digits than the line: -33.90096 against -33.901.
    EXPECT_EQ(text.mapAddress,
              QStringLiteral("https://maps.example/?q=-33.90096,151.21&z=$Latitude"));

    options.browseMap = false;
    EXPECT_TRUE(imageInfoLines("/a.jpg", "a.jpg", info, 1, options).mapAddress.isEmpty());
}

TEST(ImageInfoLines, CoordinatesSumExactlyWithoutOverflow) {
    // Denominators near 2^31: their product overflows 64 bits.
    const Rational big = r(2147483646, 2147483647);
    const Coordinate sum = gpsCoordinate({big, big, big}, true);
    EXPECT_NEAR(sum.value, (1 + 1.0 / 60 + 1.0 / 3600) * 2147483646.0 / 2147483647.0, 1e-12);
    EXPECT_FALSE(sum.whole);
    const Coordinate whole = gpsCoordinate({r(10, 1), r(30, 1), r(0, 1)}, true);
    EXPECT_FALSE(whole.whole);
    EXPECT_DOUBLE_EQ(whole.value, 10.5);
    // 60 minutes carry into a full degree, 10 + 60/60 = 11, written without decimals; the false
    // direction makes it negative.
    EXPECT_EQ(formatCoordinate(gpsCoordinate({r(10, 1), r(60, 1), r(0, 1)}, false)),
              QStringLiteral("-11"));
}
