/*
 * Tests parseExif and Rational::make. ExifBuilder assembles APP1 bodies in memory, in either byte
 * order, and can write counts, types and offsets that contradict the data. The parsed ExifInfo is
 * then flattened by describe() into "key=value" lines in the order the keys were found, so one
 * list comparison checks values, presence and reading order together. Sound blocks, damaged ones
 * and blocks cut at each possible length go through the same path. The builder only records
 * entries; offsets exist once build() runs, so IFDs must be added before build() but may be linked
 * in any order.
 */
#include "decode/ExifInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace tesuvo::decode {
namespace {

// TIFF field types and the tags these tests write.
constexpr uint16_t kByte = 1;
constexpr uint16_t kAscii = 2;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
// A signed rational has the same eight bytes as kRational; only the type number tells the parser
// whether 0xFFFFFFFF is -1 or 4294967295.
constexpr uint16_t kSignedRational = 10;
// Eight bytes per value. Used only with a huge count, to push count times size past 32 bits.
constexpr uint16_t kDouble = 12;

constexpr uint16_t kImageDescription = 270;
constexpr uint16_t kMake = 271;
constexpr uint16_t kModel = 272;
constexpr uint16_t kDateTime = 306;
// The value of this tag and of kGpsIfd is the offset of another IFD, so entries with them are
// normally added with pointer(), which takes an IFD index.
constexpr uint16_t kExifIfd = 34665;
constexpr uint16_t kGpsIfd = 34853;
constexpr uint16_t kExposureTime = 33434;
constexpr uint16_t kFNumber = 33437;
constexpr uint16_t kExposureProgram = 34850;
constexpr uint16_t kIsoSpeed = 34855;
constexpr uint16_t kDateTimeOriginal = 36867;
constexpr uint16_t kShutterSpeedValue = 37377;
constexpr uint16_t kExposureBias = 37380;
constexpr uint16_t kSubjectDistance = 37382;
constexpr uint16_t kMeteringMode = 37383;
constexpr uint16_t kLightSource = 37384;
constexpr uint16_t kFlash = 37385;
constexpr uint16_t kFocalLength = 37386;
constexpr uint16_t kSubsecTimeOriginal = 37521;
constexpr uint16_t kSensingMethod = 41495;
// GPS tags are numbered from 0 in a space of their own, so they belong in the IFD that kGpsIfd
// points to and would mean something else in IFD0.
constexpr uint16_t kGpsVersion = 0;
constexpr uint16_t kGpsLatitudeRef = 1;
constexpr uint16_t kGpsLatitude = 2;
constexpr uint16_t kGpsLongitudeRef = 3;
constexpr uint16_t kGpsLongitude = 4;
constexpr uint16_t kGpsMapDatum = 18;

// Intel puts the least significant byte first, Motorola the most significant. The order applies to
// numbers only; text bytes are stored the same way in both.
enum class ByteOrder { Intel, Motorola };
constexpr ByteOrder kBothOrders[] = {ByteOrder::Intel, ByteOrder::Motorola};

// Labels failure messages with the same two letters the TIFF header uses.
const char* nameOf(ByteOrder order) {
    return order == ByteOrder::Intel ? "II" : "MM";
}

// Keeps the low `width` bytes of the value: 42 in two bytes is 2A 00 for Intel and 00 2A for
// Motorola. Higher bits are dropped, which is how a negative number cast to uint64_t becomes its
// 32-bit two's complement form.
QByteArray encode(ByteOrder order, uint64_t value, int width) {
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[order == ByteOrder::Intel ? i : width - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An APP1 body as a camera writes it: "Exif\0\0", the TIFF header, the IFDs one after another,
// then the values too large for an entry's 4-byte field. IFDs are named by index (IFD0 is 0) and
// get their offsets only when the bytes are built, so pointers and chains can go anywhere.
class ExifBuilder {
public:
    // IFD0 exists from the start, so index 0 is valid before any addIfd() and build() can read
    // offsets[0].
    explicit ExifBuilder(ByteOrder order) : order_(order) { ifds_.emplace_back(); }

    // The returned index stays valid for the builder's life, since IFDs are only appended.
    int addIfd() {
        ifds_.emplace_back();
        return int(ifds_.size()) - 1;
    }

    // A zero-terminated text; the count includes the zero.
    ExifBuilder& text(int ifd, uint16_t tag, const QByteArray& bytes) {
        // "abc" becomes four bytes with count 4 and so still fits in the entry's field; one more
        // letter moves the text to the data area.
        return add(ifd, {tag, kAscii, uint32_t(bytes.size() + 1), bytes + '\0'});
    }

    // Text bytes as they are with the count given: a zero inside or none at all.
    ExifBuilder& ascii(int ifd, uint16_t tag, uint32_t count, const QByteArray& bytes) {
        // The count is not checked against the bytes. Where the payload goes depends on its real
        // size alone, so count 5000 with six bytes still stores just those six.
        return add(ifd, {tag, kAscii, count, bytes});
    }

    ExifBuilder& shorts(int ifd, uint16_t tag, std::initializer_list<uint16_t> values) {
        QByteArray payload;
        // Values are encoded one by one, so their sequence is the same in both byte orders and
        // only the two bytes within a value swap.
        for (uint16_t v : values) payload += encode(order_, v, 2);
        return add(ifd, {tag, kShort, uint32_t(values.size()), payload});
    }

    // Numerator and denominator are written as their low 32 bits.
    ExifBuilder& rationals(int ifd, uint16_t tag,
                           std::initializer_list<std::pair<int64_t, int64_t>> values,
                           uint16_t type = kRational) {
        // One pair already takes eight bytes, so rationals always land in the data area. A
        // numerator of -2 is written as 0xFFFFFFFE, and the type decides how it reads back.
        QByteArray payload;
        for (const auto& [num, den] : values)
            payload += encode(order_, uint64_t(num), 4) + encode(order_, uint64_t(den), 4);
        return add(ifd, {tag, type, uint32_t(values.size()), payload});
    }

    // A LONG holding the offset of another IFD.
    ExifBuilder& pointer(int ifd, uint16_t tag, int target) {
        Entry entry{tag, kLong, 1, {}};
        // Only the index is kept here; the target's offset depends on how many entries the IFDs
        // before it end up with.
        entry.target = target;
        return add(ifd, entry);
    }

    // An entry whose value field holds `field` as it is, whatever type and count claim.
    ExifBuilder& raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
        // The field is encoded as one 32-bit number, so the byte order affects it. For bytes that
        // must stay in place, such as text or BYTE values, use rawField().
        return rawField(ifd, tag, type, count, encode(order_, field, 4));
    }

    // The field must be exactly four bytes: build() appends it without padding or cutting, and
    // another length would shift everything after it.
    ExifBuilder& rawField(int ifd, uint16_t tag, uint16_t type, uint32_t count,
                          const QByteArray& field) {
        Entry entry{tag, type, count, field};
        // Without this flag build() would treat the field as an ordinary payload, which gives the
        // same bytes only while the size is four.
        entry.verbatim = true;
        return add(ifd, entry);
    }

    // A target may be an earlier IFD, which makes a loop. Calling it again for the same IFD
    // replaces the link.
    ExifBuilder& next(int ifd, int target) {
        ifds_[size_t(ifd)].next = target;
        return *this;
    }

    QByteArray build() const {
        std::vector<uint32_t> offsets;
        // Offsets count from the TIFF header, not from "Exif", and the header's eight bytes come
        // first, so IFD0 is at 8.
        uint32_t end = 8;
        for (const Ifd& ifd : ifds_) {
            offsets.push_back(end);
            // An IFD takes a 2-byte count, 12 bytes per entry and a 4-byte link. With one entry in
            // IFD0 the next IFD starts at 8 + 18 = 26, and if that also has one entry, `end`
            // finishes at 44, where the data area begins.
            end += uint32_t(2 + 12 * ifd.entries.size() + 4);
        }
        // The header is the byte order mark, the TIFF number 42 and the offset of IFD0. At this
        // point all offsets are known, so the second pass can write forward and backward
        // references alike.
        QByteArray tiff = QByteArray(order_ == ByteOrder::Intel ? "II" : "MM") +
                          encode(order_, 42, 2) + encode(order_, offsets[0], 4);
        QByteArray data;
        for (const Ifd& ifd : ifds_) {
            tiff += encode(order_, ifd.entries.size(), 2);
            for (const Entry& e : ifd.entries) {
                tiff += encode(order_, e.tag, 2) + encode(order_, e.type, 2) +
                        encode(order_, e.count, 4);
                // The order of these branches matters: a verbatim entry must keep its field even
                // if it carries a pointer tag, and a pointer has an empty payload that would
                // otherwise be written as four zeros.
                if (e.verbatim) {
                    tiff += e.payload;
                } else if (e.target >= 0) {
                    tiff += encode(order_, offsets[size_t(e.target)], 4);
                } else if (e.payload.size() <= 4) {
                    // Short values sit at the left of the field in both byte orders. A SHORT of 3
                    // is 03 00 00 00 for Intel and 00 03 00 00 for Motorola.
                    tiff += e.payload + QByteArray(4 - e.payload.size(), '\0');
                } else {
                    // `end` is fixed by now, so end + data.size() is where this payload starts
                    // once `data` is appended behind the IFDs. Payloads follow each other without
                    // gaps, which lets the text tests place one value directly behind another.
                    tiff += encode(order_, end + data.size(), 4);
                    data += e.payload;
                }
            }
            // Offset 0 ends the chain, as it can never be an IFD: the header is there.
            tiff += encode(order_, ifd.next >= 0 ? offsets[size_t(ifd.next)] : 0, 4);
        }
        // The length is given because the prefix contains zeros; built from the plain literal, the
        // array would stop after "Exif".
        return QByteArray("Exif\0\0", 6) + tiff + data;
    }

private:
    // An entry takes one of three forms: a payload, a pointer to another IFD, or a verbatim field.
    // The defaults make it a payload.
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        QByteArray payload;  // in the byte order; for a verbatim entry, the 4-byte field itself
        // -1 means no target, because 0 is a real one: IFD0.
        int target = -1;
        bool verbatim = false;
    };
    struct Ifd {
        std::vector<Entry> entries;
        // Index of the IFD that follows in the chain, or -1 at its end.
        int next = -1;
    };

    ExifBuilder& add(int ifd, const Entry& entry) {
        // Entries keep the order of the calls and are not sorted by tag. The tests rely on this,
        // since presentKeys follows the order in which entries are read.
        ifds_[size_t(ifd)].entries.push_back(entry);
        return *this;
    }

    ByteOrder order_;
    std::vector<Ifd> ifds_;
};

// Overwrites bytes at a position of the APP1 body.
QByteArray patched(QByteArray bytes, int at, const QByteArray& with) {
    // Positions count from the "E" of "Exif", so the TIFF header starts at 6, the offset of IFD0
    // is at 10 and IFD0's entry count at 14. The length is unchanged as long as the replaced bytes
    // lie inside the array.
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Looks up the ExifInfo member behind a key name. A new key must be added to this table too, or
// describe() prints it as unknown and the comparison fails.
QString valueOf(const ExifInfo& info, const QString& key) {
    const auto triple = [](const std::array<Rational, 3>& v) {
        return v[0].toString() + ' ' + v[1].toString() + ' ' + v[2].toString();
    };
    const auto flag = [](bool b) { return QString(b ? "true" : "false"); };
    // All values are converted on each call, whichever key is asked for.
    const std::pair<const char*, QString> values[] = {
        {"sImageDesc", info.imageDescription},
        {"sMarker", info.maker},
        {"sModel", info.model},
        {"sDate", info.dateTime},
        {"rExposureTime", info.exposureTime.toString()},
        {"rFNumber", info.fNumber.toString()},
        {"sExposureProgram", info.exposureProgram},
        {"nISOSpeedRatings", QString::number(info.isoSpeed)},
        {"rExposureBiasValue", info.exposureBias.toString()},
        {"rSubjectDistance", info.subjectDistance.toString()},
        {"sMeteringMode", info.meteringMode},
        {"sLightSource", info.lightSource},
        {"sFlash", info.flash},
        {"rFocalLength", info.focalLength.toString()},
        {"sSubsecTimeOriginal", info.subsecTimeOriginal},
        {"sSensingMethod", info.sensingMethod},
        {"rShutterSpeedValue", info.shutterSpeedValue.toString()},
        {"bGpsN", flag(info.gpsNorth)},
        {"rGpsLatitude", triple(info.gpsLatitude)},
        {"bGpsE", flag(info.gpsEast)},
        {"rGpsLongitude", triple(info.gpsLongitude)},
        {"sGpsMapDatum", info.gpsMapDatum},
    };
    for (const auto& [name, value] : values)
        if (key == QLatin1String(name)) return value;
    // Returned as text rather than asserted, so an unexpected key shows up by name in the failed
    // list comparison.
    return QStringLiteral("(no such key)");
}

// "key=value" for every present key, in the order found.
QStringList describe(const ExifInfo& info) {
    QStringList lines;
    // Only present keys are printed, so a member left at its default is not mistaken for a value
    // read from the data.
    for (const QString& key : info.presentKeys) lines << key + '=' + valueOf(info, key);
    return lines;
}

QStringList describe(const QByteArray& app1) {
    return describe(parseExif(app1));
}

// A camera's APP1: IFD0 with texts and both pointers, the thumbnail's IFD chained after it, then
// the EXIF and GPS IFDs.
QByteArray cameraExif(ByteOrder order) {
    // IFD0 is index 0, so these become 1, 2 and 3. Their bytes are laid out in that order, with
    // the values of all four behind them.
    ExifBuilder b(order);
    const int thumbnail = b.addIfd();
    const int exif = b.addIfd();
    const int gps = b.addIfd();
    // DateTime ends in :09 and DateTimeOriginal below in :00, so the result shows which of the two
    // was kept.
    b.text(0, kImageDescription, "Harbour at dusk")
        .text(0, kMake, "Canon")
        .text(0, kModel, "EOS 5D")
        .text(0, kDateTime, "2024:05:06 07:08:09")
        .raw(0, 274, kShort, 1, 0)  // Orientation: not one of ours
        .pointer(0, kExifIfd, exif)
        .pointer(0, kGpsIfd, gps)
        .next(0, thumbnail);
    b.text(thumbnail, kMake, "Thumbnail maker");  // past the EXIF pointer: never read
    // Several fractions are left unreduced so that parsing has work to do: 2/500 must come out as
    // 1/250, 28/10 as 14/5 and 350/100 as 7/2.
    b.rationals(exif, kExposureTime, {{2, 500}})
        .rationals(exif, kFNumber, {{28, 10}})
        .shorts(exif, kExposureProgram, {3})
        .shorts(exif, kIsoSpeed, {400})
        .text(exif, kDateTimeOriginal, "2024:05:06 07:08:00")
        .rationals(exif, kShutterSpeedValue, {{8, 1}}, kSignedRational)
        .rationals(exif, kExposureBias, {{-2, 6}}, kSignedRational)
        .rationals(exif, kSubjectDistance, {{350, 100}})
        .shorts(exif, kMeteringMode, {5})
        .shorts(exif, kLightSource, {1})
        .shorts(exif, kFlash, {16})
        .rationals(exif, kFocalLength, {{50, 1}})
        .text(exif, kSubsecTimeOriginal, "42")
        .shorts(exif, kSensingMethod, {2});
    // The version is four single bytes, so it is given as bytes; as a 32-bit number it would be
    // reversed for Intel. It yields no key in the expected list.
    b.rawField(gps, kGpsVersion, kByte, 4, QByteArray("\x02\x03\x00\x00", 4))
        .text(gps, kGpsLatitudeRef, "N")
        .rationals(gps, kGpsLatitude, {{35, 1}, {39, 1}, {3108, 100}})
        .text(gps, kGpsLongitudeRef, "E")
        .rationals(gps, kGpsLongitude, {{139, 1}, {44, 1}, {2844, 100}})
        .text(gps, kGpsMapDatum, "WGS-84");
    return b.build();
}

// What cameraExif() must give in either byte order. sDate stands fourth, where DateTime was found,
// but holds the later DateTimeOriginal. The unused Orientation, the GPS version and the
// thumbnail's maker leave no line. The truncation test also uses this list and depends on its
// order.
const QStringList kCameraValues = {
    "sImageDesc=Harbour at dusk",
    "sMarker=Canon",
    "sModel=EOS 5D",
    "sDate=2024:05:06 07:08:00",
    "rExposureTime=1/250",
    "rFNumber=14/5",
    "sExposureProgram=Aperture priority",
    "nISOSpeedRatings=400",
    "rShutterSpeedValue=8/1",
    "rExposureBiasValue=-1/3",
    "rSubjectDistance=7/2",
    "sMeteringMode=Multi segment",
    "sLightSource=Daylight",
    "sFlash=Unknown",
    "rFocalLength=50/1",
    "sSubsecTimeOriginal=42",
    "sSensingMethod=1chip color area sensor",
    "bGpsN=true",
    "rGpsLatitude=35/1 39/1 777/25",
    "bGpsE=true",
    "rGpsLongitude=139/1 44/1 711/25",
    "sGpsMapDatum=WGS-84",
};

// An APP1 whose EXIF IFD holds the entries that `fill` adds.
QByteArray exifIfdWith(ByteOrder order, const std::function<void(ExifBuilder&, int)>& fill) {
    ExifBuilder b(order);
    const int exif = b.addIfd();
    // The pointer can be set while the target is still empty, because its offset is worked out in
    // build(), after `fill` has added the entries.
    b.pointer(0, kExifIfd, exif);
    fill(b, exif);
    return b.build();
}

TEST(ExifParser, CameraValuesReadTheSameInBothByteOrders) {
    for (ByteOrder order : kBothOrders) {
        const ExifInfo info = parseExif(cameraExif(order));
        EXPECT_TRUE(info.valid) << nameOf(order);
        // Comparing the whole list also catches keys that are missing, doubled or out of order.
        EXPECT_EQ(describe(info), kCameraValues) << nameOf(order);
    }
}

TEST(ExifParser, DateTimeOriginalReplacesDateTime) {
    struct Case {
        const char* name;
        const char* dateTime;
        const char* original;
        QStringList expected;
    };
    const Case cases[] = {
        {"only DateTime", "2020:01:01 10:00:00", nullptr, {"sDate=2020:01:01 10:00:00"}},
        {"both", "2020:01:01 10:00:00", "2019:12:31 23:59:59", {"sDate=2019:12:31 23:59:59"}},
        {"only DateTimeOriginal", nullptr, "2019:12:31 23:59:59", {"sDate=2019:12:31 23:59:59"}},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            ExifBuilder b(order);
            const int exif = b.addIfd();
            // A null text leaves the entry out altogether, which differs from an empty text: that
            // would still make the key present.
            if (c.dateTime) b.text(0, kDateTime, c.dateTime);
            b.pointer(0, kExifIfd, exif);
            if (c.original) b.text(exif, kDateTimeOriginal, c.original);
            EXPECT_EQ(describe(b.build()), c.expected) << c.name << ' ' << nameOf(order);
        }
    }
}

TEST(ExifParser, CodedValuesBecomeTexts) {
    struct Case {
        uint16_t tag;
        uint16_t code;
        const char* expected;
    };
    const Case cases[] = {
        {kFlash, 0, "sFlash=Not fired"},
        {kFlash, 1, "sFlash=Fired"},
        {kFlash, 5, "sFlash=Fired (return light not detected)"},
        {kFlash, 7, "sFlash=Fired (return light detected)"},
        {kFlash, 16, "sFlash=Unknown"},  // "off": a whole value, not a fired bit
        {kFlash, 25, "sFlash=Unknown"},  // fired in auto mode: the fired bit alone does not count
        {kExposureProgram, 1, "sExposureProgram=Manual"},
        {kExposureProgram, 7, "sExposureProgram=Potrait"},
        {kExposureProgram, 0, "sExposureProgram=Unknown"},
        {kMeteringMode, 2, "sMeteringMode=Center weighted average"},
        {kMeteringMode, 255, "sMeteringMode=Other"},
        {kMeteringMode, 7, "sMeteringMode=Unknown"},
        {kLightSource, 21, "sLightSource=D65"},
        {kLightSource, 255, "sLightSource=Other"},
        {kLightSource, 0, "sLightSource=Unknown"},
        {kSensingMethod, 1, "sSensingMethod=Undefined"},
        {kSensingMethod, 7, "sSensingMethod=Trilinear sensor"},
        {kSensingMethod, 9, "sSensingMethod=Unknown"},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            const QByteArray app1 = exifIfdWith(
                order, [&](ExifBuilder& b, int exif) { b.shorts(exif, c.tag, {c.code}); });
            // The list must hold exactly this one line, so a code without a text still has to make
            // its key present, with "Unknown" or "Other".
            EXPECT_EQ(describe(app1), QStringList{c.expected})
                << c.tag << '=' << c.code << ' ' << nameOf(order);
        }
    }
}

TEST(ExifParser, IsoSpeedIsTheFirstValueSigned) {
    struct Case {
        std::initializer_list<uint16_t> values;
        const char* expected;
    };
    // SHORT is unsigned in the file, but the speed is kept as a signed 16-bit number: 40000 -
    // 65536 = -25536.
    const Case cases[] = {
        {{200, 800}, "nISOSpeedRatings=200"},       // two values fit in the field: the first counts
        {{100, 200, 400}, "nISOSpeedRatings=100"},  // three are stored at an offset
        {{40000}, "nISOSpeedRatings=-25536"},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            const QByteArray app1 = exifIfdWith(
                order, [&](ExifBuilder& b, int exif) { b.shorts(exif, kIsoSpeed, c.values); });
            EXPECT_EQ(describe(app1), QStringList{c.expected})
                << c.expected << ' ' << nameOf(order);
        }
    }
}

TEST(ExifParser, GpsReferencesAndCoordinates) {
    struct Case {
        QByteArray latitudeRef;
        QByteArray longitudeRef;
        QStringList expected;
    };
    // For "S" and "W" the keys must be present with the value false, which tells them apart from a
    // missing reference. The coordinates stay positive; the direction is in the flags alone.
    // 3108/100 reduces by 4 to 777/25.
    const Case cases[] = {
        {"N",
         "E",
         {"bGpsN=true", "rGpsLatitude=35/1 39/1 777/25", "bGpsE=true",
          "rGpsLongitude=139/1 44/1 711/25", "sGpsMapDatum=TOKYO"}},
        {"S",
         "W",
         {"bGpsN=false", "rGpsLatitude=35/1 39/1 777/25", "bGpsE=false",
          "rGpsLongitude=139/1 44/1 711/25", "sGpsMapDatum=TOKYO"}},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            ExifBuilder b(order);
            const int gps = b.addIfd();
            b.pointer(0, kGpsIfd, gps);
            b.text(gps, kGpsLatitudeRef, c.latitudeRef)
                .rationals(gps, kGpsLatitude, {{35, 1}, {39, 1}, {3108, 100}})
                .text(gps, kGpsLongitudeRef, c.longitudeRef)
                .rationals(gps, kGpsLongitude, {{139, 1}, {44, 1}, {2844, 100}})
                .text(gps, kGpsMapDatum, "TOKYO");
            EXPECT_EQ(describe(b.build()), c.expected)
                << c.latitudeRef.data() << ' ' << nameOf(order);
        }
    }
}

TEST(Rational, MakeReducesWithThePositiveDenominator) {
    struct Case {
        int64_t numerator;
        int64_t denominator;
        std::optional<Rational> expected;  // nullopt: refused
    };
    // The range check applies to the reduced result, not to the input: 2^40 / 2^39 is accepted as
    // 2/1, while INT32_MIN / -1 is refused because making the denominator positive gives
    // 2147483648.
    const Case cases[] = {
        {10, 20, Rational{1, 2}},
        {-4, -8, Rational{1, 2}},
        {3, -6, Rational{-1, 2}},
        {0, 5, Rational{0, 1}},
        {0, -7, Rational{0, 1}},
        {7, 0, std::nullopt},
        {INT32_MIN, 1, Rational{INT32_MIN, 1}},
        {INT32_MIN, INT32_MIN, Rational{1, 1}},
        {INT32_MIN, 2, Rational{INT32_MIN / 2, 1}},
        {INT32_MIN, -1, std::nullopt},  // 2147483648 does not fit
        {1, INT32_MIN, std::nullopt},   // neither does the denominator 2147483648
        {2, INT32_MIN, Rational{-1, 1 << 30}},
        {INT64_MIN, INT64_MIN, Rational{1, 1}},
        {INT64_MIN, 1, std::nullopt},
        {int64_t(1) << 40, int64_t(1) << 39, Rational{2, 1}},
    };
    for (const Case& c : cases) {
        // A marker to show that a refused call leaves its output untouched. Both parts are
        // divisible by 3, so no reduction could produce 123/456 by itself.
        Rational value{123, 456};
        const bool made = Rational::make(c.numerator, c.denominator, value);
        EXPECT_EQ(made, c.expected.has_value()) << c.numerator << '/' << c.denominator;
        EXPECT_EQ(value, c.expected.value_or(Rational{123, 456}))
            << c.numerator << '/' << c.denominator;
    }
}

TEST(ExifParser, RationalsAreReducedAndUnusableOnesSkipped) {
    struct Case {
        uint16_t type;
        int64_t numerator;  // written as its low 32 bits
        int64_t denominator;
        const char* expected;  // nullptr: the tag is skipped
    };
    const Case cases[] = {
        {kSignedRational, 10, 20, "rExposureBiasValue=1/2"},
        {kSignedRational, -4, -8, "rExposureBiasValue=1/2"},
        {kSignedRational, 3, -6, "rExposureBiasValue=-1/2"},
        {kSignedRational, 0, 5, "rExposureBiasValue=0/1"},
        // RATIONAL is unsigned, SRATIONAL signed.
        {kSignedRational, 0xFFFFFFFF, 3, "rExposureBiasValue=-1/3"},
        {kRational, 0xFFFFFFFF, 3, "rExposureBiasValue=1431655765/1"},
        {kRational, 0x80000000, 0x80000000, "rExposureBiasValue=1/1"},
        // Unsigned values too large to keep once reduced (the EXIF "infinity" among them) are
        // skipped rather than shown negative.
        {kRational, 0xFFFFFFFF, 1, nullptr},
        {kRational, 0xFFFFFD80, 1919, nullptr},
        {kSignedRational, 1, 0, nullptr},
        {kSignedRational, 0, 0, nullptr},
        {kSignedRational, INT32_MIN, -1, nullptr},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            // The same tag is written with either type, so the sign must come from the entry's
            // type and not from the tag. The focal length behind it shows that an unusable
            // rational is skipped without ending the parse.
            const QByteArray app1 = exifIfdWith(order, [&](ExifBuilder& b, int exif) {
                b.rationals(exif, kExposureBias, {{c.numerator, c.denominator}}, c.type)
                    .rationals(exif, kFocalLength, {{35, 1}});
            });
            QStringList expected;
            if (c.expected) expected << c.expected;
            expected << "rFocalLength=35/1";
            EXPECT_EQ(describe(app1), expected)
                << c.numerator << '/' << c.denominator << ' ' << nameOf(order);
        }
    }
}

TEST(ExifParser, GpsCoordinateWithAZeroDenominatorIsSkippedWhole) {
    ExifBuilder b(ByteOrder::Motorola);
    const int gps = b.addIfd();
    b.pointer(0, kGpsIfd, gps);
    // Only the minutes are unusable. The datum that follows must still be read.
    b.rationals(gps, kGpsLatitude, {{35, 1}, {39, 0}, {3108, 100}})
        .text(gps, kGpsMapDatum, "WGS-84");
    const ExifInfo info = parseExif(b.build());
    EXPECT_EQ(describe(info), QStringList{"sGpsMapDatum=WGS-84"});
    // The degrees, 35/1, are usable and come first, so this fails if values are stored before all
    // three have been checked.
    EXPECT_EQ(info.gpsLatitude[0], Rational{});
}

TEST(ExifParser, TextsAreUtf8ElseCp932) {
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"\xe7\x94\xbb\xe5\x83\x8f", QString::fromUtf8("画像")},
        {"\x89\xe6\x91\x9c", QString::fromUtf8("画像")},
        {"\x89\xe6\x91\x9c\x83\x65\x83\x58\x83\x67", QString::fromUtf8("画像テスト")},
        {"abc", "abc"},  // short enough to sit in the entry's own field
        {"", ""},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            ExifBuilder b(order);
            b.text(0, kImageDescription, c.bytes);
            const ExifInfo info = parseExif(b.build());
            // An empty text counts as present: its key is listed although the value is empty.
            EXPECT_EQ(info.presentKeys, QStringList{"sImageDesc"}) << c.bytes.toHex().data();
            EXPECT_EQ(info.imageDescription, c.expected)
                << c.bytes.toHex().data() << ' ' << nameOf(order);
        }
    }
}

// A text ends at its first zero byte or after its count, whichever comes first: without a zero
// inside its count it must not run on into the value stored after it.
TEST(ExifParser, TextsEndAtTheirFirstZeroOrTheirCount) {
    struct Case {
        const char* name;
        uint32_t count;
        QByteArray bytes;
        QStringList expected;
    };
    const QString date = "sDate=2017:01:01 10:20:30";
    const Case cases[] = {
        {"terminated", 7, QByteArray("WGS-84\0", 7), {date, "sMarker=WGS-84"}},
        {"unterminated at its count", 6, "WGS-84", {date, "sMarker=WGS-84"}},
        {"zero inside", 10, QByteArray("BUSHNELL\0\x01", 10), {date, "sMarker=BUSHNELL"}},
        {"in the entry's field, unterminated", 2, "ABCD", {date, "sMarker=AB"}},
        {"in the entry's field, zero inside", 4, QByteArray("A\0CD", 4), {date, "sMarker=A"}},
        {"count 0", 0, "", {date, "sMarker="}},
        {"count past the end of the block", 5000, "WGS-84", {date}},
        {"count of 2^32 - 1", 0xFFFFFFFF, "WGS-84", {date}},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            // Here the text is the last value in the block, so an unterminated one of six bytes
            // ends exactly where the data ends.
            ExifBuilder b(order);
            // The date is stored right after the text, as cameras lay values out.
            b.text(0, kDateTime, "2017:01:01 10:20:30").ascii(0, kMake, c.count, c.bytes);
            // Here the date lies directly behind a text stored in the data area, so a reader that
            // ignored the count would return "WGS-842017:01:01 10:20:30".
            ExifBuilder reordered(order);
            reordered.ascii(0, kMake, c.count, c.bytes).text(0, kDateTime, "2017:01:01 10:20:30");
            const QByteArray dateFirst = b.build();
            EXPECT_EQ(describe(dateFirst), c.expected) << c.name << ' ' << nameOf(order);
            // Two lines mean the text was accepted, and the keys then appear in the order of the
            // entries. One line means its count ran past the block.
            QStringList textFirst = c.expected;
            if (textFirst.size() == 2)
                textFirst.swapItemsAt(0, 1);
            else
                textFirst.clear();  // the parse ends at the text, before the date
            EXPECT_EQ(describe(reordered.build()), textFirst) << c.name << ' ' << nameOf(order);
        }
    }
    // The same rule holds for the GPS map datum.
    for (ByteOrder order : kBothOrders) {
        ExifBuilder b(order);
        const int gps = b.addIfd();
        b.pointer(0, kGpsIfd, gps);
        // The date serves only as bytes behind the unterminated datum, so just the datum is
        // checked.
        b.ascii(gps, kGpsMapDatum, 6, "WGS-84").text(gps, kDateTime, "2017:01:01 10:20:30");
        EXPECT_EQ(parseExif(b.build()).gpsMapDatum, "WGS-84") << nameOf(order);
    }
}

TEST(ExifParser, DataNotStartingWithExifIsNotExif) {
    // A complete block that parses when it stands at the start. Put behind an XMP header it must
    // not be searched for, and with only the "E" in lower case it must be refused.
    const QByteArray exif = cameraExif(ByteOrder::Intel);
    const QByteArray cases[] = {
        QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42) + exif,  // XMP's APP1 first
        QByteArray(),
        QByteArray("Exi"),
        "exif" + exif.mid(4),
    };
    for (const QByteArray& app1 : cases) {
        const ExifInfo info = parseExif(app1);
        EXPECT_FALSE(info.valid) << app1.left(12).toHex().data();
        EXPECT_TRUE(info.presentKeys.isEmpty()) << app1.left(12).toHex().data();
    }
}

TEST(ExifParser, EntriesWithAnUnknownTypeUseTheirOwnField) {
    for (ByteOrder order : kBothOrders) {
        ExifBuilder b(order);
        // With type 99 the size of a value is unknown, so the count of 1000000 can't be used and
        // the text comes from the four bytes of the field. The model behind it shows that the
        // parse goes on.
        b.rawField(0, kMake, 99, 1000000, QByteArray("Abc\0", 4)).text(0, kModel, "X100");
        EXPECT_EQ(describe(b.build()), (QStringList{"sMarker=Abc", "sModel=X100"}))
            << nameOf(order);
    }
}

TEST(ExifParser, ChainIsFollowedUntilAnExifPointer) {
    for (ByteOrder order : kBothOrders) {
        ExifBuilder b(order);
        const int second = b.addIfd();
        const int third = b.addIfd();
        const int exif = b.addIfd();
        b.text(0, kMake, "Maker").next(0, second);
        // This IFD has both an EXIF pointer and a link to a third IFD. The pointer ends the chain,
        // so the third one's description must not appear.
        b.text(second, kModel, "Model").pointer(second, kExifIfd, exif).next(second, third);
        b.text(third, kImageDescription, "not read");
        b.rationals(exif, kFNumber, {{4, 1}});
        EXPECT_EQ(describe(b.build()),
                  (QStringList{"sMarker=Maker", "sModel=Model", "rFNumber=4/1"}))
            << nameOf(order);
    }
}

TEST(ExifParser, BrokenStructuresKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::function<QByteArray(ByteOrder)> app1;
        QStringList expected;
    };
    const Case cases[] = {
        {"text offset past the end",
         [](ByteOrder o) {
             // The prefix's 6 bytes, the offset 0xFFFFFFF0 and the count of 10 add up to exactly
             // 2^32, which a 32-bit sum would turn into 0. The description after the bad entry is
             // not read, as the parse stops there.
             ExifBuilder b(o);
             return b.text(0, kModel, "M1")
                 .raw(0, kMake, kAscii, 10, 0xFFFFFFF0)
                 .text(0, kImageDescription, "after")
                 .build();
         },
         {"sModel=M1"}},
        {"huge count of rationals",
         [](ByteOrder o) {
             // 0x20000000 rationals of eight bytes are 2^32 bytes, which is 0 in 32 bits and would
             // pass a size check done in that width. The exposure time added last must be missing
             // from the result.
             ExifBuilder b(o);
             const int exif = b.addIfd();
             b.text(0, kModel, "M1").pointer(0, kExifIfd, exif);
             b.rationals(exif, kFNumber, {{4, 1}})
                 .raw(exif, kFocalLength, kRational, 0x20000000, 8);
             b.rationals(exif, kExposureTime, {{1, 60}});
             return b.build();
         },
         {"sModel=M1", "rFNumber=4/1"}},
        {"count times size past 32 bits",
         [](ByteOrder o) {
             // 0xFFFFFFFF times eight is 0x7FFFFFFF8, so the product needs more than 32 bits.
             ExifBuilder b(o);
             return b.text(0, kModel, "M1").raw(0, kMake, kDouble, 0xFFFFFFFF, 8).build();
         },
         {"sModel=M1"}},
        {"IFD0 offset past the end",
         [](ByteOrder o) { return patched(cameraExif(o), 10, encode(o, 0x7FFFFFFF, 4)); },
         {}},
        {"entry count past the end",
         [](ByteOrder o) {
             ExifBuilder b(o);
             const int exif = b.addIfd();
             b.text(0, kModel, "M1").pointer(0, kExifIfd, exif).rationals(exif, kFNumber, {{4, 1}});
             // IFD0 now claims 65535 entries but has two. The model is kept, but the parse ends
             // inside IFD0 and never gets to the EXIF IFD, so there is no rFNumber.
             return patched(b.build(), 14, encode(o, 0xFFFF, 2));
         },
         {"sModel=M1"}},
        {"EXIF pointer past the end, GPS not reached",
         [](ByteOrder o) {
             // The bad EXIF pointer ends the parse, so the GPS IFD is not read although its own
             // pointer is sound.
             ExifBuilder b(o);
             const int gps = b.addIfd();
             b.text(0, kModel, "M1")
                 .raw(0, kExifIfd, kLong, 1, 0xFFFFFF00)
                 .pointer(0, kGpsIfd, gps);
             b.text(gps, kGpsLatitudeRef, "N");
             return b.build();
         },
         {"sModel=M1"}},
        {"IFD chain loop, GPS still read",
         [](ByteOrder o) {
             // The second IFD links back to IFD0. The walk has to end by itself, list no key twice
             // and still read the GPS IFD.
             ExifBuilder b(o);
             const int second = b.addIfd();
             const int gps = b.addIfd();
             b.text(0, kMake, "A").next(0, second);
             b.text(second, kModel, "B").pointer(second, kGpsIfd, gps).next(second, 0);
             b.text(gps, kGpsLatitudeRef, "N");
             return b.build();
         },
         {"sMarker=A", "sModel=B", "bGpsN=true"}},
        {"EXIF pointer back to IFD0",
         [](ByteOrder o) {
             // IFD0 is offered as its own EXIF IFD. The parse must end, with the maker listed
             // once.
             ExifBuilder b(o);
             return b.text(0, kMake, "A").pointer(0, kExifIfd, 0).build();
         },
         {"sMarker=A"}},
        {"chain of a hundred IFDs",
         [](ByteOrder o) {
             // A chain without a loop still has a limit. The maker sits at index 99 and must not
             // be reached, while the model at index 9 must be, so a limit may not be lowered below
             // ten IFDs.
             ExifBuilder b(o);
             int previous = 0;
             for (int i = 1; i < 100; ++i) {
                 const int ifd = b.addIfd();
                 b.next(previous, ifd);
                 previous = ifd;
             }
             b.text(9, kModel, "tenth").text(99, kMake, "hundredth");
             return b.build();
         },
         {"sModel=tenth"}},
    };
    for (ByteOrder order : kBothOrders) {
        for (const Case& c : cases) {
            const ExifInfo info = parseExif(c.app1(order));
            // `valid` reports only that the data starts with "Exif"; damage further on leaves it
            // true, even when no key could be read.
            EXPECT_TRUE(info.valid) << c.name;
            EXPECT_EQ(describe(info), c.expected) << c.name << ' ' << nameOf(order);
        }
    }
}

// Whatever length the data is cut to, the parse reads a first part of what the whole data gives:
// its keys are a prefix of the whole data's keys, with the same values.
TEST(ExifParser, EveryTruncationKeepsAPrefixOfTheValues) {
    for (ByteOrder order : kBothOrders) {
        const QByteArray whole = cameraExif(order);
        QStringList previous;
        // Length 0 and the full length are both included, so the last round parses the uncut
        // block.
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            const ExifInfo info = parseExif(QByteArrayView(whole).first(length));
            // Four bytes, the letters "Exif", are enough for `valid`; the two zeros and the TIFF
            // header need not be there.
            ASSERT_EQ(info.valid, length >= 4) << length;
            QStringList values = describe(info);
            // DateTimeOriginal follows the eighth key and adds none: up to there sDate may still
            // hold DateTime.
            if (values.size() <= 8)
                values.replaceInStrings("sDate=2024:05:06 07:08:09", "sDate=2024:05:06 07:08:00");
            // `mid` takes as many expected lines as were read, so a cut may drop lines from the
            // end but not alter or skip one.
            ASSERT_EQ(values, kCameraValues.mid(0, values.size()))
                << nameOf(order) << ' ' << length;
            // One more byte must never lose a key that a shorter cut already gave.
            ASSERT_GE(values.size(), previous.size()) << nameOf(order) << ' ' << length;
            previous = values;
        }
        // Guards against a parser that reads too little at all lengths, which the prefix check
        // alone would accept. With more than eight keys the date is no longer replaced, so it must
        // be DateTimeOriginal here.
        EXPECT_EQ(previous, kCameraValues);
    }
}

}  // namespace
}  // namespace tesuvo::decode
