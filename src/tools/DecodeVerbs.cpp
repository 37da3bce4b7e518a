// tesuvoctl info FILE [--threshold T] [--thumbnail]
// tesuvoctl decode FILE --out OUT.ppm|OUT.png [--threshold T] [--thumbnail]
//
// Both decode FILE as the viewer would, with the settings of the settings folder. `info` prints
// one JSON object describing the decoded picture; `decode` writes its pixels, top row first.
// When nothing decodes the file, both print what every decoder tried made of it to standard
// error, one line each ("decoder: not mine: reason", "decoder: unreadable: reason"), and exit 1.
#include "EntryArgument.h"
#include "SlotImage.h"
#include "Verbs.h"
#include "decode/DecodeSettings.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/GifReader.h"
#include "decode/ImageScaling.h"
#include "decode/ImageSlot.h"
#include "filelist/ListConfiguration.h"
#include "movie/MovieFrameReader.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tesuvo::tools {

namespace {

// The threshold is not held here: parseOptions writes it straight to the process-wide decode
// settings.
struct DecodeOptions {
    QString file;
    QString out;
    bool thumbnail = false;
};

// Parses the shared options; returns an exit code above 0 on a usage error.
int parseOptions(const QStringList& arguments, bool wantOut, DecodeOptions& options) {
    decode::DecodeSettings& settings = decode::DecodeSettings::process();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--thumbnail") {
            options.thumbnail = true;
        } else if (argument == u"--threshold") {
            bool ok = false;
            // When --threshold is the last argument nothing is converted, ok stays false, and the
            // missing value gets the same message as a word such as "abc". A negative number
            // converts but is refused too, while 0 is accepted. The increment also steps over the
            // value, so the loop does not take it for the file name.
            const int value = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : 0;
            if (!ok || value < 0) return usageError("--threshold needs a number of pixels");
            settings.imageSizeThreshold = value;
        } else if (argument == u"--out" && wantOut) {
            if (i + 1 >= arguments.size()) return usageError("--out needs a file name");
            // Given twice, the last --out wins.
            options.out = arguments[++i];
        } else if (options.file.isEmpty()) {
            // The first argument that matched no option is the file; a second one ends in the
            // usage error below.
            options.file = argument;
        } else {
            return usageError("one file at a time");
        }
    }
    if (options.file.isEmpty()) return usageError("a file is needed");
    if (wantOut && options.out.isEmpty()) return usageError("--out OUT.ppm|OUT.png is needed");
    return 0;
}

// A movie (or an animated GIF) the viewer would play, opened for its frames; false when the
// file is not one. `failed` tells a movie that cannot be read (the reason is printed).
bool openMovie(const DecodeOptions& options, const filelist::FileListEntry& entry,
               movie::MovieFrameReader& reader, bool& failed, bool& animatedGif) {
    // Set before the first return, so the caller may read both whatever the result.
    failed = animatedGif = false;
    // With --thumbnail, or with movie playing turned off, a movie goes on to the image decoders
    // instead.
    if (options.thumbnail || !decode::DecoderTables::process().enablePlayMovie) return false;
    if (!decode::IsMovieEntry(entry, false)) return false;
    decode::DecodeSource source;
    // No message here: the caller falls back to decodeInto, which prepares the source again and
    // reports the failure itself.
    if (!decode::PrepareDecodeSource(entry, source)) return false;
    if (!decode::IsMovieSource(source)) return false;  // a GIF of one picture stays an image
    animatedGif = entry.ext == u"gif";
    // From here on true means that the file is a movie, readable or not. A broken one is therefore
    // not handed to the image decoders, and callers must test failed before they use the reader.
    if (reader.open(source.filePath())) return true;
    std::fprintf(stderr, "tesuvoctl: %s: %s\n", qPrintable(options.file),
                 qPrintable(reader.error()));
    failed = true;
    return true;
}

// Decodes the file into the slot; prints why not and returns false when no decoder takes it.
bool decodeInto(const DecodeOptions& options, const filelist::FileListEntry& entry,
                decode::ImageSlot& slot) {
    decode::DecodeSource source;
    if (!decode::PrepareDecodeSource(entry, source)) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be read\n", qPrintable(options.file));
        return false;
    }
    // A load that reports success but leaves no pixels counts as a failure, so after true the
    // callers can rely on a picture being there.
    if (!slot.Load(source, options.thumbnail) || slot.pixels().empty()) {
        std::fprintf(stderr, "tesuvoctl: %s: no decoder takes this file\n",
                     qPrintable(options.file));
        for (const decode::DecodeAttempt& attempt : slot.attempts())
            std::fprintf(stderr, "  %s\n", qPrintable(decode::describeAttempt(attempt)));
        return false;
    }
    return true;
}

// Goes by presentKeys, so a field not listed there is left out rather than shown as empty or zero.
// A key with no branch here is dropped without a message, so a new one needs its own branch.
// Rationals go out as text, and a latitude or longitude as an array of three such texts.
QJsonObject exifObject(const decode::ExifInfo& exif) {
    QJsonObject object;
    const auto coordinates = [](const std::array<decode::Rational, 3>& values) {
        return QJsonArray{values[0].toString(), values[1].toString(), values[2].toString()};
    };
    // QJsonObject sorts its keys, so the order of presentKeys does not show in the output.
    for (const QString& key : exif.presentKeys) {
        if (key == u"sImageDesc")
            object[key] = exif.imageDescription;
        else if (key == u"sMarker")
            object[key] = exif.maker;
        else if (key == u"sModel")
            object[key] = exif.model;
        else if (key == u"sDate")
            object[key] = exif.dateTime;
        else if (key == u"rExposureTime")
            object[key] = exif.exposureTime.toString();
        else if (key == u"rFNumber")
            object[key] = exif.fNumber.toString();
        else if (key == u"sExposureProgram")
            object[key] = exif.exposureProgram;
        else if (key == u"nISOSpeedRatings")
            object[key] = exif.isoSpeed;
        else if (key == u"rExposureBiasValue")
            object[key] = exif.exposureBias.toString();
        else if (key == u"rSubjectDistance")
            object[key] = exif.subjectDistance.toString();
        else if (key == u"sMeteringMode")
            object[key] = exif.meteringMode;
        else if (key == u"sLightSource")
            object[key] = exif.lightSource;
        else if (key == u"sFlash")
            object[key] = exif.flash;
        else if (key == u"rFocalLength")
            object[key] = exif.focalLength.toString();
        else if (key == u"sSubsecTimeOriginal")
            object[key] = exif.subsecTimeOriginal;
        else if (key == u"sSensingMethod")
            object[key] = exif.sensingMethod;
        else if (key == u"rShutterSpeedValue")
            object[key] = exif.shutterSpeedValue.toString();
        else if (key == u"bGpsN")
            object[key] = exif.gpsNorth;
        else if (key == u"rGpsLatitude")
            object[key] = coordinates(exif.gpsLatitude);
        else if (key == u"bGpsE")
            object[key] = exif.gpsEast;
        else if (key == u"rGpsLongitude")
            object[key] = coordinates(exif.gpsLongitude);
        else if (key == u"sGpsMapDatum")
            object[key] = exif.gpsMapDatum;
    }
    return object;
}

}  // namespace

int runInfo(const QStringList& arguments) {
    // Comes before parseOptions, so nothing loaded here can overwrite a --threshold from the
    // command line.
    filelist::ConfigureListsFromSettings(platform::SettingsStore::process());
    DecodeOptions options;
    if (const int error = parseOptions(arguments, false, options)) return error;
    const std::optional<filelist::FileListEntry> entry = entryFromArgument(options.file);
    if (!entry) return 1;
    movie::MovieFrameReader reader;
    bool failed = false, animatedGif = false;
    if (openMovie(options, *entry, reader, failed, animatedGif)) {
        if (failed) return 1;
        const movie::MovieFacts& facts = reader.facts();
        QJsonObject object{{"decoder", QStringLiteral("movie")},
                           {"movie", true},
                           {"width", facts.width},
                           {"height", facts.height},
                           {"duration", facts.durationSeconds}};
        // No further test is needed: a GIF gets this far after IsMovieSource has turned away those
        // of one picture.
        if (animatedGif) object["animated"] = true;
        const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    decode::ImageSlot slot;
    if (!decodeInto(options, *entry, slot)) return 1;

    const decode::ImageInfo& info = slot.info();
    QJsonObject object{
        {"decoder", QString::fromUtf8(slot.decoderName())},
        {"width", info.width},
        {"height", info.height},
        {"sourceWidth", info.sourceWidth},
        {"sourceHeight", info.sourceHeight},
        {"colorDepth", info.colorDepth},
        {"bitsPerPixel", int(slot.pixels().bitsPerPixel)},
        {"xDensity", info.xDensity},
        {"yDensity", info.yDensity},
        {"comments", QJsonArray::fromStringList(info.commentLines)},
        {"exif", exifObject(info.exif)},
    };
    // An animated GIF still gets here with --thumbnail or with movie playing turned off, and is
    // then marked true; a GIF of one picture is marked false. The test needs a path on disk, so
    // for an archive member the key is absent rather than false.
    if (entry->ext == u"gif" && !entry->isArchiveMember())
        object["animated"] = decode::IsAnimatedGifFile(entry->fullPath());
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

int runDecode(const QStringList& arguments) {
    filelist::ConfigureListsFromSettings(platform::SettingsStore::process());
    DecodeOptions options;
    if (const int error = parseOptions(arguments, true, options)) return error;
    const std::optional<filelist::FileListEntry> entry = entryFromArgument(options.file);
    if (!entry) return 1;
    // Declared outside the branches because the frame or the slot it is made from is gone before
    // the saving below.
    QImage image;
    movie::MovieFrameReader reader;
    bool failed = false, animatedGif = false;
    if (openMovie(options, *entry, reader, failed, animatedGif)) {
        // A movie's first frame.
        movie::BottomUpFrame frame;
        // The order matters: a reader that failed to open is not asked for a frame. The first
        // frame is asked for at the movie's own size. A message is printed just for a failed grab,
        // since openMovie has already told why it could not open the file.
        if (failed || !reader.grab(0, reader.facts().width, reader.facts().height, frame)) {
            if (!failed)
                std::fprintf(stderr, "tesuvoctl: %s: no frame could be decoded\n",
                             qPrintable(options.file));
            return 1;
        }
        // Copied out of the frame's rows before they go: turning a one-row picture over may
        // return the same pixels rather than new ones.
        image = QImage(frame.rows.data(), frame.width, frame.height, frame.stride,
                       QImage::Format_BGR888)
                    .copy()
                    .mirrored(false, true);
    } else {
        decode::ImageSlot slot;
        if (!decodeInto(options, *entry, slot)) return 1;
        image = slotImage(slot);
    }
    // The name alone picks the format: ".ppm" in upper or lower case gives PPM, and every other
    // ending gives PNG data, even "out.jpg".
    const bool ppm = options.out.endsWith(QLatin1String(".ppm"), Qt::CaseInsensitive);
    // Stays false when the file cannot be opened, so that case shares the message below.
    bool saved = false;
    if (ppm) {
        QFile file(options.out);
        if (file.open(QIODevice::WriteOnly)) {
            // P6 wants three bytes a pixel in the order red, green, blue, which is how this format
            // lies in memory.
            const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
            file.write(
                QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
            // Row by row, because QImage pads each row to a multiple of four bytes and PPM has no
            // padding. At a width of 5 a row holds 15 bytes of pixels but takes 16 in memory;
            // writing the image as one block would shift every following row.
            for (int y = 0; y < rgb.height(); ++y)
                file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            saved = file.error() == QFile::NoError;
        }
    } else {
        saved = image.save(options.out, "PNG");
    }
    if (!saved) {
        std::fprintf(stderr, "tesuvoctl: %s: cannot be written\n", qPrintable(options.out));
        return 1;
    }
    return 0;
}

}  // namespace tesuvo::tools
