#include "decode/ExifInfo.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_set>

namespace tesuvo::decode {

bool Rational::make(int64_t numerator, int64_t denominator, Rational& out) {
    if (denominator == 0) return false;
    // Work on unsigned magnitudes so that the most negative values need no negation.
    const bool negative = (numerator < 0) != (denominator < 0);
    const auto magnitude = [](int64_t v) {
        return v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    };
    uint64_t num = magnitude(numerator);
    uint64_t den = magnitude(denominator);
    if (num == 0) {
        out = Rational{0, 1};
        return true;
    }
    const uint64_t divisor = std::gcd(num, den);
    num /= divisor;
    den /= divisor;
    // -2147483648 is the one numerator whose magnitude exceeds INT32_MAX.
    const uint64_t numLimit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    if (num > numLimit || den > uint64_t(INT32_MAX)) return false;
    const int64_t signedNum = negative ? -static_cast<int64_t>(num) : static_cast<int64_t>(num);
    out = Rational{static_cast<int32_t>(signedNum), static_cast<int32_t>(den)};
    return true;
}

namespace {

// Offsets inside the TIFF structure count from byte 6 of the APP1 data, right after "Exif\0\0".
constexpr qsizetype kTiffStart = 6;
// Enough for every real file (IFD0, the thumbnail IFD, EXIF, GPS); a crafted chain stops here.
constexpr int kMaxIfds = 64;
constexpr uint64_t kEntrySize = 12;

constexpr uint16_t kTypeSignedRational = 10;

constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagGpsIfd = 34853;

constexpr uint16_t kTagExposureTime = 33434;
constexpr uint16_t kTagFNumber = 33437;
constexpr uint16_t kTagExposureProgram = 34850;
constexpr uint16_t kTagIsoSpeed = 34855;
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagShutterSpeedValue = 37377;
constexpr uint16_t kTagExposureBias = 37380;
constexpr uint16_t kTagSubjectDistance = 37382;
constexpr uint16_t kTagMeteringMode = 37383;
constexpr uint16_t kTagLightSource = 37384;
constexpr uint16_t kTagFlash = 37385;
constexpr uint16_t kTagFocalLength = 37386;
constexpr uint16_t kTagSubsecTimeOriginal = 37521;
constexpr uint16_t kTagSensingMethod = 41495;

constexpr uint16_t kTagGpsLatitudeRef = 1;
constexpr uint16_t kTagGpsLatitude = 2;
constexpr uint16_t kTagGpsLongitudeRef = 3;
constexpr uint16_t kTagGpsLongitude = 4;
constexpr uint16_t kTagGpsMapDatum = 18;

struct CodedText {
    uint16_t code;
    const char* text;
};

// "Potrait" is misspelt on purpose: the text shown stays as it always was.
constexpr CodedText kExposurePrograms[] = {
    {1, "Manual"}, {2, "Normal"},     {3, "Aperture priority"}, {4, "Shutter priority"},
    {5, "Slow"},   {6, "High speed"}, {7, "Potrait"},           {8, "Landscape"},
};
constexpr CodedText kMeteringModes[] = {
    {1, "Average"},    {2, "Center weighted average"}, {3, "Spot"},
    {4, "Multi spot"}, {5, "Multi segment"},           {6, "Partial"},
    {255, "Other"},
};
constexpr CodedText kLightSources[] = {
    {1, "Daylight"},    {2, "Fluorescent"}, {3, "Tungsten"},    {10, "Flash"},
    {17, "Standard A"}, {18, "Standard B"}, {19, "Standard C"}, {20, "D55"},
    {21, "D65"},        {22, "D75"},        {255, "Other"},
};
// The whole value is compared: values with other bits set (flash mode, red-eye) are "Unknown".
constexpr CodedText kFlashes[] = {
    {0, "Not fired"},
    {1, "Fired"},
    {5, "Fired (return light not detected)"},
    {7, "Fired (return light detected)"},
};
constexpr CodedText kSensingMethods[] = {
    {1, "Undefined"},
    {2, "1chip color area sensor"},
    {3, "2chip color area sensor"},
    {4, "3chip color area sensor"},
    {5, "Color sequential area sensor"},
    {6, "Undefined"},
    {7, "Trilinear sensor"},
    {8, "Color sequential linear sensor"},
};

template <size_t N>
QString codedText(const CodedText (&table)[N], uint16_t code) {
    for (const CodedText& entry : table)
        if (entry.code == code) return QString::fromLatin1(entry.text);
    return QStringLiteral("Unknown");
}

// Bytes per value of a TIFF field type. Type 0 and types past 12 have no known size: their value
// is taken from the entry's own 4-byte field, so a bogus count never sends the reader elsewhere.
uint64_t typeSize(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

// Reads the TIFF structure in its byte order. Every read is checked; a read outside the data
// gives nullopt. Offsets are 64-bit so that offset + length never wraps.
class TiffReader {
public:
    TiffReader(QByteArrayView tiff, bool bigEndian) : tiff_(tiff), bigEndian_(bigEndian) {}

    bool contains(uint64_t offset, uint64_t length) const {
        const auto size = static_cast<uint64_t>(tiff_.size());
        return offset <= size && length <= size - offset;
    }

    std::optional<uint16_t> u16(uint64_t offset) const {
        if (!contains(offset, 2)) return std::nullopt;
        const uint16_t a = byteAt(offset), b = byteAt(offset + 1);
        return static_cast<uint16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    }

    std::optional<uint32_t> u32(uint64_t offset) const {
        if (!contains(offset, 4)) return std::nullopt;
        uint32_t value = 0;
        for (uint64_t i = 0; i < 4; ++i) {
            const uint64_t at = bigEndian_ ? offset + i : offset + 3 - i;
            value = (value << 8) | byteAt(at);
        }
        return value;
    }

    std::optional<uint8_t> u8(uint64_t offset) const {
        if (!contains(offset, 1)) return std::nullopt;
        return byteAt(offset);
    }

    // A text of at most `length` bytes, ending early at its first zero byte. The bytes after it
    // belong to the next value, so a text without a zero inside its length ends at the length.
    std::optional<QByteArrayView> text(uint64_t offset, uint64_t length) const {
        if (!contains(offset, length)) return std::nullopt;
        const QByteArrayView field =
            tiff_.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
        const qsizetype end = field.indexOf('\0');
        return end < 0 ? field : field.first(end);
    }

private:
    uint8_t byteAt(uint64_t offset) const {
        return static_cast<uint8_t>(tiff_[static_cast<qsizetype>(offset)]);
    }

    QByteArrayView tiff_;
    bool bigEndian_;
};

struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t fieldOffset = 0;  // where the entry's 4-byte value field lies
};

enum class IfdKind { Primary, Exif, Gps };

// Walks IFD0 and its chain, then the EXIF and GPS IFDs, filling an ExifInfo. The handlers return
// false when a read fell outside the data: that ends the whole parse, keeping what was read.
class ExifWalker {
public:
    ExifWalker(const TiffReader& reader, ExifInfo& info) : reader_(reader), info_(info) {}

    void run() {
        const std::optional<uint32_t> ifd0 = reader_.u32(4);
        if (!ifd0) return;
        uint32_t offset = *ifd0;
        firstIfd_ = offset;
        // An offset of 0 ends the chain; it would point at the TIFF header, never at an IFD.
        while (offset != 0 && enter(offset)) {
            if (!parseIfd(offset, IfdKind::Primary)) return;
            if (exifIfd_ != 0) {
                // The EXIF IFD ends the walk of the chain: what follows is the thumbnail's IFD.
                if (enter(exifIfd_) && !parseIfd(exifIfd_, IfdKind::Exif)) return;
                break;
            }
            const std::optional<uint16_t> count = reader_.u16(offset);
            const std::optional<uint32_t> next =
                count ? reader_.u32(uint64_t(offset) + 2 + kEntrySize * *count) : std::nullopt;
            if (!next) return;
            offset = *next;
        }
        if (gpsIfd_ != 0 && enter(gpsIfd_)) parseIfd(gpsIfd_, IfdKind::Gps);
    }

private:
    // False for an IFD seen before (a loop) or past the cap.
    bool enter(uint32_t offset) {
        if (seen_.size() >= size_t(kMaxIfds)) return false;
        return seen_.insert(offset).second;
    }

    bool parseIfd(uint32_t offset, IfdKind kind) {
        currentIfd_ = offset;
        const std::optional<uint16_t> count = reader_.u16(offset);
        if (!count) return false;
        for (uint64_t i = 0; i < *count; ++i) {
            const uint64_t at = uint64_t(offset) + 2 + kEntrySize * i;
            const std::optional<uint16_t> tag = reader_.u16(at);
            const std::optional<uint16_t> type = reader_.u16(at + 2);
            const std::optional<uint32_t> valueCount = reader_.u32(at + 4);
            if (!tag || !type || !valueCount || !reader_.contains(at + 8, 4)) return false;
            const Entry entry{*tag, *type, *valueCount, at + 8};
            bool ok = true;
            switch (kind) {
                case IfdKind::Primary:
                    ok = handlePrimary(entry);
                    break;
                case IfdKind::Exif:
                    ok = handleExif(entry);
                    break;
                case IfdKind::Gps:
                    ok = handleGps(entry);
                    break;
            }
            if (!ok) return false;
        }
        return true;
    }

    // The bytes the entry's values take: count times the type's size; the 4-byte value field for
    // a type without a known size.
    static uint64_t valueLength(const Entry& entry) {
        const uint64_t size = typeSize(entry.type);
        return size == 0 ? 4 : size * entry.count;  // at most 8 * (2^32 - 1): no overflow
    }

    // Where the entry's value lies: in the value field when it fits in 4 bytes, else at the
    // offset that the field holds, with all count values inside the data.
    std::optional<uint64_t> valueOffset(const Entry& entry) const {
        const uint64_t size = typeSize(entry.type);
        const uint64_t length = valueLength(entry);
        if (size == 0 || length <= 4) return entry.fieldOffset;
        const std::optional<uint32_t> offset = reader_.u32(entry.fieldOffset);
        if (!offset || !reader_.contains(*offset, length)) return std::nullopt;
        return *offset;
    }

    void addKey(const char* key) {
        const QLatin1String name(key);
        if (!info_.presentKeys.contains(name)) info_.presentKeys.append(name);
    }

    // A text ends at its first zero byte or after its count, whichever comes first.
    bool readText(const Entry& entry, const char* key, QString& out) {
        const std::optional<uint64_t> at = valueOffset(entry);
        const std::optional<QByteArrayView> bytes =
            at ? reader_.text(*at, valueLength(entry)) : std::nullopt;
        if (!bytes) return false;
        addKey(key);
        out = platform::decodeLegacyText(*bytes);
        return true;
    }

    template <size_t N>
    bool readCoded(const Entry& entry, const char* key, const CodedText (&table)[N], QString& out) {
        const std::optional<uint64_t> at = valueOffset(entry);
        const std::optional<uint16_t> code = at ? reader_.u16(*at) : std::nullopt;
        if (!code) return false;
        addKey(key);
        out = codedText(table, *code);
        return true;
    }

    // Reads consecutive rationals (at most 3): 32-bit pairs, unsigned for RATIONAL (type 5) and
    // signed for SRATIONAL (type 10), as the TIFF types say. When one of them has a zero
    // denominator or does not fit once reduced, the whole tag is skipped: no key, no value.
    bool readRationals(const Entry& entry, const char* key, std::span<Rational> out) {
        const std::optional<uint64_t> at = valueOffset(entry);
        if (!at) return false;
        const bool isSigned = entry.type == kTypeSignedRational;
        const auto value = [isSigned](uint32_t bits) {
            return isSigned ? int64_t(static_cast<int32_t>(bits)) : int64_t(bits);
        };
        std::array<Rational, 3> values{};
        bool usable = true;
        for (size_t i = 0; i < out.size() && i < values.size(); ++i) {
            const std::optional<uint32_t> num = reader_.u32(*at + 8 * i);
            const std::optional<uint32_t> den = reader_.u32(*at + 8 * i + 4);
            if (!num || !den) return false;
            usable = usable && Rational::make(value(*num), value(*den), values[i]);
        }
        if (!usable) return true;
        addKey(key);
        std::copy_n(values.begin(), std::min(out.size(), values.size()), out.begin());
        return true;
    }

    bool readRational(const Entry& entry, const char* key, Rational& out) {
        return readRationals(entry, key, std::span<Rational>(&out, 1));
    }

    bool readFirstChar(const Entry& entry, const char* key, char wanted, bool& out) {
        const std::optional<uint64_t> at = valueOffset(entry);
        const std::optional<uint8_t> first = at ? reader_.u8(*at) : std::nullopt;
        if (!first) return false;
        addKey(key);
        out = *first == static_cast<uint8_t>(wanted);
        return true;
    }

    bool readPointer(const Entry& entry, uint32_t& out) {
        const std::optional<uint64_t> at = valueOffset(entry);
        const std::optional<uint32_t> offset = at ? reader_.u32(*at) : std::nullopt;
        if (!offset) return false;
        out = *offset;
        return true;
    }

    bool handlePrimary(const Entry& e) {
        switch (e.tag) {
            case kTagImageDescription:
                return readText(e, "sImageDesc", info_.imageDescription);
            case kTagMake:
                return readText(e, "sMarker", info_.maker);
            case kTagModel:
                return readText(e, "sModel", info_.model);
            case kTagDateTime:
                return readText(e, "sDate", info_.dateTime);
            case kTagExifIfd:
                return readPointer(e, exifIfd_);
            case kTagGpsIfd:
                return readPointer(e, gpsIfd_);
            case kTagOrientation:
                return readOrientation(e);
            default:
                return true;
        }
    }

    // Only the first IFD describes the main picture; a chained one (the thumbnail's) does not.
    bool readOrientation(const Entry& entry) {
        if (currentIfd_ != firstIfd_) return true;
        const std::optional<uint64_t> at = valueOffset(entry);
        const std::optional<uint16_t> value = at ? reader_.u16(*at) : std::nullopt;
        if (!value) return false;
        if (*value >= 1 && *value <= 8) info_.orientation = *value;
        return true;
    }

    bool handleExif(const Entry& e) {
        switch (e.tag) {
            case kTagExposureTime:
                return readRational(e, "rExposureTime", info_.exposureTime);
            case kTagFNumber:
                return readRational(e, "rFNumber", info_.fNumber);
            case kTagExposureProgram:
                return readCoded(e, "sExposureProgram", kExposurePrograms, info_.exposureProgram);
            case kTagIsoSpeed: {
                const std::optional<uint64_t> at = valueOffset(e);
                const std::optional<uint16_t> iso = at ? reader_.u16(*at) : std::nullopt;
                if (!iso) return false;
                addKey("nISOSpeedRatings");
                info_.isoSpeed = static_cast<int16_t>(*iso);
                return true;
            }
            case kTagDateTimeOriginal:
                return readText(e, "sDate", info_.dateTime);
            case kTagShutterSpeedValue:
                return readRational(e, "rShutterSpeedValue", info_.shutterSpeedValue);
            case kTagExposureBias:
                return readRational(e, "rExposureBiasValue", info_.exposureBias);
            case kTagSubjectDistance:
                return readRational(e, "rSubjectDistance", info_.subjectDistance);
            case kTagMeteringMode:
                return readCoded(e, "sMeteringMode", kMeteringModes, info_.meteringMode);
            case kTagLightSource:
                return readCoded(e, "sLightSource", kLightSources, info_.lightSource);
            case kTagFlash:
                return readCoded(e, "sFlash", kFlashes, info_.flash);
            case kTagFocalLength:
                return readRational(e, "rFocalLength", info_.focalLength);
            case kTagSubsecTimeOriginal:
                return readText(e, "sSubsecTimeOriginal", info_.subsecTimeOriginal);
            case kTagSensingMethod:
                return readCoded(e, "sSensingMethod", kSensingMethods, info_.sensingMethod);
            default:
                return true;
        }
    }

    bool handleGps(const Entry& e) {
        switch (e.tag) {
            case kTagGpsLatitudeRef:
                return readFirstChar(e, "bGpsN", 'N', info_.gpsNorth);
            case kTagGpsLatitude:
                return readRationals(e, "rGpsLatitude", info_.gpsLatitude);
            case kTagGpsLongitudeRef:
                return readFirstChar(e, "bGpsE", 'E', info_.gpsEast);
            case kTagGpsLongitude:
                return readRationals(e, "rGpsLongitude", info_.gpsLongitude);
            case kTagGpsMapDatum:
                return readText(e, "sGpsMapDatum", info_.gpsMapDatum);
            default:
                return true;  // 0 (the version) and the rest are not shown
        }
    }

    const TiffReader& reader_;
    ExifInfo& info_;
    std::unordered_set<uint32_t> seen_;
    uint32_t exifIfd_ = 0;  // 0: none seen
    uint32_t gpsIfd_ = 0;
    uint32_t firstIfd_ = 0;    // the offset of IFD0
    uint32_t currentIfd_ = 0;  // the IFD being parsed
};

}  // namespace

ExifInfo parseExif(QByteArrayView app1) {
    ExifInfo info;
    if (!app1.startsWith(QByteArrayView("Exif"))) return info;
    info.valid = true;
    const QByteArrayView tiff =
        app1.size() > kTiffStart ? app1.sliced(kTiffStart) : QByteArrayView();
    const bool bigEndian = tiff.size() >= 2 && tiff[0] == 'M' && tiff[1] == 'M';
    const TiffReader reader(tiff, bigEndian);
    ExifWalker(reader, info).run();
    return info;
}

}  // namespace tesuvo::decode
