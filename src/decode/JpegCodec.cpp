#include "decode/JpegCodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include <jerror.h>

namespace tesuvo::decode {

namespace {

// Pixel buffers above this are refused as damaged or hostile headers, not attempted.
constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 30;
constexpr long kMaxLibraryBytes = 512L << 20;

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// decode routine. Warnings and messages are silent. The reason of a fatal error goes to `reason`,
// which lives outside the routine's frame (a local changed after setjmp would be indeterminate
// after the jump). A reason set before the jump (the decoder's own) is kept.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    JpegError* reason = nullptr;
};

extern "C" void onJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (errors->reason && errors->reason->message.isEmpty()) {
        char text[JMSG_LENGTH_MAX] = {};
        errors->base.format_message(cinfo, text);
        errors->reason->message = QString::fromLocal8Bit(text);
        errors->reason->notJpeg = errors->base.msg_code == JERR_NO_SOI;
    }
    std::longjmp(errors->jump, 1);
}
extern "C" void onJpegMessage(j_common_ptr) {}

// Silent messages and a jump back on fatal errors, for a decompressor or a compressor.
jpeg_error_mgr* silentErrors(ErrorManager& errors) {
    jpeg_error_mgr* manager = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.output_message = onJpegMessage;
    return manager;
}

// Ends the decode through the error path, saying why (unless a reason was set already). Callers
// hold no object with a destructor across the call: the jump would skip it.
[[noreturn]] void fail(j_common_ptr cinfo, const char* reason) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (errors->reason && errors->reason->message.isEmpty())
        errors->reason->message = QString::fromLatin1(reason);
    cinfo->err->error_exit(cinfo);
    std::abort();  // error_exit never returns
}

// A memory source whose only buffer is the whole block: asking for more data is an error, so
// data that ends early fails the decode.
extern "C" void memoryInit(j_decompress_ptr) {}
extern "C" boolean memoryFill(j_decompress_ptr cinfo) {
    fail(reinterpret_cast<j_common_ptr>(cinfo), "the data ends before the picture does");
}
extern "C" void memorySkip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0) return;
    if (static_cast<size_t>(count) > source->bytes_in_buffer) {
        source->next_input_byte += source->bytes_in_buffer;
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}
extern "C" void memoryTerm(j_decompress_ptr) {}

// CMYK (as Adobe writes it, inverted, or plain) to blue-green-red.
void cmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

// Everything the decode routine touches after setjmp lives here, outside its frame, so that a
// jump back never skips a destructor.
struct DecodeJob {
    FILE* file = nullptr;
    QByteArrayView memory;
    ImageInfo* info = nullptr;
    JpegPixels* pixels = nullptr;
    bool headerOnly = false;
    int maxWidth = 0, maxHeight = 0;
    ViewBound view;
    bool smallPicture = false;  // a stored thumbnail: no markers, plain chroma upsampling
    QByteArray app1;
    std::vector<uint8_t> cmykRow;
    std::vector<JSAMPROW> rowPointers;
    JpegError error;
};

void collectApp1(j_decompress_ptr cinfo, QByteArray& app1) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            app1.append(reinterpret_cast<const char*>(marker->data),
                        static_cast<qsizetype>(marker->data_length));
}

// Returns 0 or 1.
int decode(DecodeJob& job) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = silentErrors(errors);
    errors.reason = &job.error;
    jpeg_source_mgr memorySource{};

    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive and multi-scan pictures keep the whole picture's coefficients while decoding.
    // Above this the library gives up instead of trying, so a header that declares a huge
    // picture fails at once rather than taking all memory.
    cinfo.mem->max_memory_to_use = kMaxLibraryBytes;
    if (!job.smallPicture) jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (job.file) {
        jpeg_stdio_src(&cinfo, job.file);
    } else {
        memorySource.next_input_byte = reinterpret_cast<const JOCTET*>(job.memory.data());
        memorySource.bytes_in_buffer = static_cast<size_t>(job.memory.size());
        memorySource.init_source = memoryInit;
        memorySource.fill_input_buffer = memoryFill;
        memorySource.skip_input_data = memorySkip;
        memorySource.resync_to_restart = jpeg_resync_to_restart;
        memorySource.term_source = memoryTerm;
        cinfo.src = &memorySource;
    }
    jpeg_read_header(&cinfo, TRUE);

    ImageInfo& info = *job.info;
    info.sourceWidth = static_cast<int32_t>(cinfo.image_width);
    info.sourceHeight = static_cast<int32_t>(cinfo.image_height);
    info.exif = ExifInfo();
    collectApp1(&cinfo, job.app1);
    if (!job.app1.isEmpty()) info.exif = parseExif(job.app1);
    if (job.headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }

    // The threshold's reduction makes the full picture; the view's may go further.
    const int thresholdScale =
        jpegScaleDenominator(static_cast<int>(cinfo.image_width),
                             static_cast<int>(cinfo.image_height), job.maxWidth, job.maxHeight);
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(thresholdScale);
    jpeg_calc_output_dimensions(&cinfo);
    const JDIMENSION fullWidth = cinfo.output_width, fullHeight = cinfo.output_height;
    const int viewScale =
        job.view.reductionFor(int(fullWidth), int(fullHeight), 8 / thresholdScale);
    cinfo.scale_denom = static_cast<unsigned>(thresholdScale * viewScale);
    cinfo.dct_method = JDCT_IFAST;
    // Replicated chroma is as good as interpolated at thumbnail size, and a tenth faster.
    if (job.smallPicture) cinfo.do_fancy_upsampling = FALSE;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    const bool invertedCmyk = cmyk && cinfo.saw_Adobe_marker;

    jpeg_start_decompress(&cinfo);
    const int bitsPerPixel = grey ? 8 : 24;
    const uint64_t stride = static_cast<uint64_t>(bitmapStride(cinfo.output_width, bitsPerPixel));
    const uint64_t bytes = stride * cinfo.output_height;
    if (bytes == 0 || bytes > kMaxPixelBytes) {
        job.error.message =
            QStringLiteral("a picture of %1 x %2 needs %3 bytes, above the limit of %4")
                .arg(cinfo.output_width)
                .arg(cinfo.output_height)
                .arg(bytes)
                .arg(kMaxPixelBytes);
        fail(reinterpret_cast<j_common_ptr>(&cinfo), "");
    }

    info.left = info.top = 0;
    info.width = static_cast<int32_t>(cinfo.output_width);
    info.height = static_cast<int32_t>(cinfo.output_height);
    info.sourceWidth = static_cast<int32_t>(cinfo.image_width);
    info.sourceHeight = static_cast<int32_t>(cinfo.image_height);
    info.fullWidth = viewScale > 1 ? static_cast<int32_t>(fullWidth) : 0;
    info.fullHeight = viewScale > 1 ? static_cast<int32_t>(fullHeight) : 0;
    info.colorDepth = static_cast<uint16_t>(8 * cinfo.num_components);
    info.xDensity = cinfo.X_density;
    info.yDensity = cinfo.Y_density;
    info.commentLines.clear();

    JpegPixels& pixels = *job.pixels;
    pixels.bitsPerPixel = bitsPerPixel;
    bool allocated = true;
    try {
        pixels.rows.resize(bytes);
        if (cmyk) job.cmykRow.resize(size_t(cinfo.output_width) * 4);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        job.error.message = QStringLiteral("an allocation of %1 bytes was refused").arg(bytes);
        fail(reinterpret_cast<j_common_ptr>(&cinfo), "");
    }

    // Rows are written straight into their place, bottom row first in memory, several at a time
    // where the decoder produces several at once. The padding at the end of each row is zeroed.
    const JDIMENSION height = cinfo.output_height;
    const size_t rowBytes = size_t(cinfo.output_width) * (grey ? 1 : 3);
    const int batch = cmyk ? 1 : std::max(1, cinfo.rec_outbuf_height);
    JSAMPROW rows[16];
    while (cinfo.output_scanline < height) {
        const JDIMENSION line = cinfo.output_scanline;
        const int count = std::min<int>(std::min(batch, 16), int(height - line));
        for (int k = 0; k < count; ++k)
            rows[k] = cmyk ? job.cmykRow.data()
                           : pixels.rows.data() + stride * (height - 1 - (line + JDIMENSION(k)));
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
        if (got == 0) break;
        for (JDIMENSION k = 0; k < got; ++k) {
            uint8_t* target = pixels.rows.data() + stride * (height - 1 - (line + k));
            if (cmyk) cmykToBgr(job.cmykRow.data(), target, cinfo.output_width, invertedCmyk);
            std::memset(target + rowBytes, 0, size_t(stride) - rowBytes);
        }
    }
    // Rows a short stream never delivered stay black rather than holding stale memory.
    for (JDIMENSION line = cinfo.output_scanline; line < height; ++line)
        std::memset(pixels.rows.data() + stride * (height - 1 - line), 0, size_t(stride));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

QString lastSystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

class FileHandle {
public:
    explicit FileHandle(const QString& path)
        : file_(std::fopen(QFile::encodeName(path).constData(), "rb")) {}
    ~FileHandle() {
        if (file_) std::fclose(file_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

int runDecode(DecodeJob& job, JpegError* error) {
    JpegPixels scratch;
    if (!job.pixels) job.pixels = &scratch;
    const int result = decode(job);
    if (result != 0 && error) *error = job.error;
    return result;
}

}  // namespace

int jpegScaleDenominator(int width, int height, int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0) return 1;
    const int q = std::min(width / maxWidth, height / maxHeight);
    if (q < 2) return 1;
    if (q < 4) return 2;
    if (q < 8) return 4;
    return 8;
}

int DecodeJpegFile(const QString& path, ImageInfo& info, JpegPixels* pixels, bool headerOnly,
                   int maxWidth, int maxHeight, JpegError* error, const ViewBound& view) {
    const FileHandle file(path);
    if (!file.get()) {
        if (error)
            *error = {QStringLiteral("the file cannot be opened: ") + lastSystemError(), false};
        return -1;
    }
    DecodeJob job;
    job.file = file.get();
    job.info = &info;
    job.pixels = pixels;
    job.headerOnly = headerOnly;
    job.maxWidth = maxWidth;
    job.view = view;
    job.maxHeight = maxHeight;
    return runDecode(job, error);
}

int DecodeJpegMemory(QByteArrayView data, ImageInfo& info, JpegPixels* pixels, bool headerOnly,
                     int maxWidth, int maxHeight, JpegError* error, const ViewBound& view) {
    DecodeJob job;
    job.memory = data;
    job.info = &info;
    job.pixels = pixels;
    job.headerOnly = headerOnly;
    job.maxWidth = maxWidth;
    job.view = view;
    job.maxHeight = maxHeight;
    return runDecode(job, error);
}

int DecodeJpegThumbnail(QByteArrayView data, ImageInfo& info, JpegPixels* pixels) {
    DecodeJob job;
    job.memory = data;
    job.info = &info;
    job.pixels = pixels;
    job.smallPicture = true;
    return runDecode(job, nullptr);
}

namespace {

struct EncodeJob {
    int width, height;
    const uint8_t* rows;
    int quality;
    bool progressive;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;
};

int encode(EncodeJob& job) {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    cinfo.err = silentErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
    cinfo.image_width = static_cast<JDIMENSION>(job.width);
    cinfo.image_height = static_cast<JDIMENSION>(job.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    if (job.progressive) jpeg_simple_progression(&cinfo);
    cinfo.write_JFIF_header = FALSE;
    cinfo.write_Adobe_marker = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    const int64_t stride = bitmapStride(job.width, 24);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* source = job.rows + stride * (job.height - 1 - int64_t(cinfo.next_scanline));
        std::memcpy(job.row.data(), source, size_t(job.width) * 3);
        JSAMPROW row = job.row.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

}  // namespace

int EncodeJpeg(int width, int height, const uint8_t* bottomUpRows, int quality, bool progressive,
               QByteArray& out) {
    if (width <= 0 || height <= 0 || !bottomUpRows) return 1;
    EncodeJob job{width,
                  height,
                  bottomUpRows,
                  quality,
                  progressive,
                  nullptr,
                  0,
                  std::vector<uint8_t>(size_t(width) * 3)};
    const int result = encode(job);
    if (result == 0)
        out = QByteArray(reinterpret_cast<const char*>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return result;
}

#define TESUVO_JPEG_STRINGIFY_VALUE(x) #x
#define TESUVO_JPEG_STRINGIFY(x) TESUVO_JPEG_STRINGIFY_VALUE(x)

QByteArray jpegLibraryBanner() {
    return QByteArray("libjpeg-turbo version " TESUVO_JPEG_STRINGIFY(
               LIBJPEG_TURBO_VERSION) " (libjpeg API version ") +
           QByteArray::number(JPEG_LIB_VERSION) + ')';
}

}  // namespace tesuvo::decode
