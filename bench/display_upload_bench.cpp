// The display engine's speed on a large picture, inside one Xvfb/Mesa context:
//  - decoded pixels to the first presented frame (textures made, picture drawn, GL finished),
//    against one plain glTexImage2D + glTexSubImage2D of the same bytes;
//  - the time of one frame at TexSize 6 against TexSize 12;
//  - resident memory before decoding, with the decoded pixels, and after the upload.
//   display_upload_bench PHOTO [RUNS]
#include "BenchViewer.h"
#include "display/ImageTextures.h"
#include "display/TexturePool.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tesuvo;
using bench::median;

namespace {

double residentMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

struct Bench {
    bench::BenchViewer& viewer;
    filelist::Document& document = viewer.document();
    display::ImageView& view = viewer.view();
    decode::PixelStore backup;

    void finish() { viewer.finish(); }
    void frame() { viewer.frame(); }

    // Pixels back into the slot, no textures anywhere: the state right after decoding.
    void restore() {
        decode::ImageSlot& slot = document.slot(document.currentSlot());
        slot.setTextures(nullptr);
        slot.pixels() = backup;
        view.ShowDocumentImages(false);
        display::TexturePool::process().clear();
        finish();
        view.device()->collectGarbage();  // the old textures go before the clock starts
    }

    double firstFrameMs(int texSize) {
        view.settings().setNumber(platform::NumberSetting::TexSize, texSize);
        restore();
        QElapsedTimer clock;
        clock.start();
        frame();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    // The textures alone: the preparation of the frame, finished.
    double texturesMs(int texSize) {
        view.settings().setNumber(platform::NumberSetting::TexSize, texSize);
        restore();
        QElapsedTimer clock;
        clock.start();
        view.PrepareFrame();
        finish();
        return double(clock.nsecsElapsed()) / 1e6;
    }

    double frameMs(int frames) {
        frame();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < frames; ++i) frame();
        return double(clock.nsecsElapsed()) / 1e6 / frames;
    }

    double plainUploadMs(int width, int height) {
        view.makeCurrent();
        auto& gl = view.device()->gl();
        QElapsedTimer clock;
        clock.start();
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE,
                        nullptr);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE,
                           backup.rows());
        gl.glFinish();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        gl.glDeleteTextures(1, &texture);
        return ms;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: display_upload_bench PHOTO [RUNS]\n");
        return 2;
    }
    bench::BenchViewer viewer(argc, argv);
    const QString photo = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    if (!viewer.show()) return 1;
    filelist::Document& document = viewer.document();
    display::ImageView& view = viewer.view();
    view.settings().setNumber(platform::NumberSetting::FitAlways, 1);

    // Memory: the decoded pixels, then the textures alone once they are uploaded. Mesa's
    // software GL keeps texture memory in the process, so it shows in the resident size too.
    view.settings().setNumber(platform::NumberSetting::TexSize, 6);
    const double before = residentMiB();
    if (!document.OpenPath(photo)) return 1;
    decode::ImageSlot& slot = document.slot(document.currentSlot());
    const int width = slot.info().width, height = slot.info().height;
    const int bits = int(slot.pixels().bitsPerPixel);
    const double decodedMiB = double(slot.pixels().byteCount) / (1 << 20);
    const double withPixels = residentMiB();
    viewer.frame();
    const double afterUpload = residentMiB();
    const bool pixelsFreed = slot.pixels().empty();
    double textureMiB = 0;
    for (const auto& item : view.items())
        if (item.textures)
            for (const auto& tile : item.textures->tiles)
                textureMiB += double(tile.rect.texWidth) * tile.rect.texHeight * 4 / (1 << 20);

    // Speed, from a fresh copy of the decoded pixels each run.
    if (!document.OpenPath(photo)) return 1;
    Bench bench{viewer, document, view, document.slot(document.currentSlot()).pixels()};
    std::vector<double> ours6, ours12, plain, frames6, frames12, textures6, textures12;
    for (int run = 0; run < runs; ++run) {
        textures6.push_back(bench.texturesMs(6));
        textures12.push_back(bench.texturesMs(12));
        ours6.push_back(bench.firstFrameMs(6));
        frames6.push_back(bench.frameMs(10));
        ours12.push_back(bench.firstFrameMs(12));
        frames12.push_back(bench.frameMs(10));
        plain.push_back(bench.plainUploadMs(width, height));
    }
    const double reference = median(plain);
    std::printf("picture %dx%d, %d bits per pixel, %.1f MiB decoded; %s; median of %d runs\n",
                width, height, bits, decodedMiB, view.device()->caps().renderer.constData(), runs);
    std::printf(
        "decoded pixels to first frame: TexSize 6 %.1f ms, TexSize 12 %.1f ms; "
        "plain glTexSubImage2D %.1f ms\n",
        median(ours6), median(ours12), reference);
    std::printf("  ratio TexSize 6 %.2f, TexSize 12 %.2f (aim 1.5 or less)\n",
                median(ours6) / reference, median(ours12) / reference);
    std::printf("  of which the textures alone: TexSize 6 %.1f ms, TexSize 12 %.1f ms\n",
                median(textures6), median(textures12));
    std::printf("frame time: TexSize 6 %.2f ms, TexSize 12 %.2f ms, ratio %.2f (aim 1.2 or less)\n",
                median(frames6), median(frames12), median(frames6) / median(frames12));
    std::printf(
        "resident memory: +%.1f MiB with the decoded pixels, +%.1f MiB after the upload "
        "(textures %.1f MiB; pixels freed: %s)\n",
        withPixels - before, afterUpload - before, textureMiB, pixelsFreed ? "yes" : "no");
    return 0;
}
