// Decodes one JPEG through an image slot, as the viewer does, at the DCT scale the threshold
// selects; with --exif only the header-only EXIF pass runs. Prints the mean time per decode.
//   jpeg_decode_bench FILE SCALE REPEAT [--exif]
#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: jpeg_decode_bench FILE SCALE(1|2|4|8) REPEAT [--exif]\n");
        return 2;
    }
    using namespace tesuvo::decode;
    BuildDecoderTables({".avi;", ".rm;", true, {}});
    const QFileInfo info(QString::fromLocal8Bit(argv[1]));
    const int scale = std::atoi(argv[2]);
    const int repeat = std::max(1, std::atoi(argv[3]));
    const bool exifOnly = argc > 4 && std::strcmp(argv[4], "--exif") == 0;

    DecodeSource source;
    source.entry.folder = info.absolutePath() + '/';
    source.entry.setName(info.fileName());
    ImageSlot slot;
    // A threshold whose quotient selects the scale: T = min(width, height) / scale.
    ImageInfo header;
    if (DecodeJpegFile(source.filePath(), header, nullptr, true) != 0) return 1;
    const int shortSide = std::min(header.sourceWidth, header.sourceHeight);
    DecodeSettings::process().imageSizeThreshold = scale <= 1 ? 0 : shortSide / scale;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i) {
        const bool ok = exifOnly ? slot.ReadJpegExif(source) : slot.Load(source);
        if (!ok) return 1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / repeat;
    std::printf("%.3f %dx%d\n", ms, slot.info().width, slot.info().height);
    return 0;
}
