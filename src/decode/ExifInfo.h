#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tesuvo::decode {

// A signed rational kept in lowest terms with a positive denominator (0/x becomes 0/1).
struct Rational {
    int32_t numerator = 0;
    int32_t denominator = 1;

    // Reduces; false (and the value unchanged) when the denominator is 0.
    static bool make(int64_t numerator, int64_t denominator, Rational& out);
    QString toString() const { return QStringLiteral("%1/%2").arg(numerator).arg(denominator); }
    bool operator==(const Rational&) const = default;
};

// The EXIF values of a JPEG. A value is meaningful only when its key is in presentKeys; the key's
// first letter tells its kind: "s" text, "r" rational, "n" number, "b" flag.
struct ExifInfo {
    bool valid = false;                      // the collected APP1 data began with "Exif"
    QStringList presentKeys;                 // in the order found, each once
    QString imageDescription;                // sImageDesc
    QString maker;                           // sMarker
    QString model;                           // sModel
    QString dateTime;                        // sDate: DateTime, replaced by DateTimeOriginal
    Rational exposureTime;                   // rExposureTime
    Rational fNumber;                        // rFNumber
    QString exposureProgram;                 // sExposureProgram
    int16_t isoSpeed = 0;                    // nISOSpeedRatings
    Rational exposureBias;                   // rExposureBiasValue
    Rational subjectDistance;                // rSubjectDistance
    QString meteringMode;                    // sMeteringMode
    QString lightSource;                     // sLightSource
    QString flash;                           // sFlash
    Rational focalLength;                    // rFocalLength
    QString subsecTimeOriginal;              // sSubsecTimeOriginal
    QString sensingMethod;                   // sSensingMethod
    Rational shutterSpeedValue;              // rShutterSpeedValue
    bool gpsNorth = false;                   // bGpsN
    std::array<Rational, 3> gpsLatitude{};   // rGpsLatitude: degrees, minutes, seconds
    bool gpsEast = false;                    // bGpsE
    std::array<Rational, 3> gpsLongitude{};  // rGpsLongitude
    QString gpsMapDatum;                     // sGpsMapDatum
    // IFD0 tag 274 (Orientation) of the main picture: 1 to 8 as read, 0 when absent. Not a shown
    // value (it has no key): the decoder turns the pixels upright by it.
    uint16_t orientation = 0;

    bool has(const char* key) const { return presentKeys.contains(QLatin1String(key)); }
};

// Parses the collected APP1 bodies of a JPEG (all APP1 markers, in file order, concatenated).
// Every offset and count is checked against the buffer: a parse that would read outside it stops
// with the values read so far. A rational with a zero denominator is skipped (its key is not
// added). Never throws.
ExifInfo parseExif(QByteArrayView app1);

}  // namespace tesuvo::decode
