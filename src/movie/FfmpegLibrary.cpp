/*
 * Opens four FFmpeg libraries at run time and resolves the entry points into one table of function
 * pointers. The state is a single LoadedFfmpeg filled under call_once, so threads arriving during
 * the first load wait for it, and a failure is remembered rather than retried. Callers get the
 * table only when all libraries and symbols were found, else null and the stored reason.
 */
#include "movie/FfmpegLibrary.h"

#include "platform/DynamicLibrary.h"

#include <array>
#include <mutex>

namespace tesuvo::movie {

namespace {

// The sonames of the versions the program was built against.
QString soname(const char* base, int major) {
    // For "avcodec" and major 61 this gives "libavcodec.so.61". The major is fixed because the
    // program reads FFmpeg structs by the layout in its headers, which may differ in another major
    // version.
    return QStringLiteral("lib%1.so.%2").arg(QLatin1String(base)).arg(major);
}

struct LoadedFfmpeg {
    std::array<platform::DynamicLibrary, 4> libraries;  // avutil, avcodec, avformat, swscale
    FfmpegApi api;
    bool complete = false;
    QString error;
};

// Loaded once and kept to the end of the process: FFmpeg keeps allocations in its own globals,
// and unloading it at exit would only turn them into leaks.
LoadedFfmpeg& loaded() {
    static LoadedFfmpeg& ff = *new LoadedFfmpeg;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString names[] = {soname("avutil", LIBAVUTIL_VERSION_MAJOR),
                                 soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                 soname("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                 soname("swscale", LIBSWSCALE_VERSION_MAJOR)};
        for (size_t i = 0; i < ff.libraries.size(); ++i) {
            if (!ff.libraries[i].open(names[i])) {
                ff.error = ff.libraries[i].errorString();
                return;
            }
        }
        // Binds by position, so the names above must keep the order of the libraries array.
        const auto& [util, codec, format, scale] = ff.libraries;
        FfmpegApi& api = ff.api;
        // With &= the lookups go on after a miss, and a single miss leaves ok false to the end.
        bool ok = true;
        ok &= format.findInto(api.openInput, "avformat_open_input");
        ok &= format.findInto(api.findStreamInfo, "avformat_find_stream_info");
        ok &= format.findInto(api.findBestStream, "av_find_best_stream");
        ok &= format.findInto(api.closeInput, "avformat_close_input");
        ok &= format.findInto(api.readFrame, "av_read_frame");
        ok &= format.findInto(api.seekFrame, "av_seek_frame");
        ok &= codec.findInto(api.allocCodecContext, "avcodec_alloc_context3");
        ok &= codec.findInto(api.parametersToContext, "avcodec_parameters_to_context");
        ok &= codec.findInto(api.openCodec, "avcodec_open2");
        ok &= codec.findInto(api.sendPacket, "avcodec_send_packet");
        ok &= codec.findInto(api.receiveFrame, "avcodec_receive_frame");
        ok &= codec.findInto(api.flushBuffers, "avcodec_flush_buffers");
        ok &= codec.findInto(api.freeCodecContext, "avcodec_free_context");
        ok &= codec.findInto(api.packetAlloc, "av_packet_alloc");
        ok &= codec.findInto(api.packetFree, "av_packet_free");
        ok &= codec.findInto(api.packetUnref, "av_packet_unref");
        ok &= util.findInto(api.frameAlloc, "av_frame_alloc");
        ok &= util.findInto(api.frameFree, "av_frame_free");
        ok &= util.findInto(api.frameUnref, "av_frame_unref");
        ok &= util.findInto(api.dictSet, "av_dict_set");
        ok &= util.findInto(api.dictFree, "av_dict_free");
        ok &= util.findInto(api.logSetLevel, "av_log_set_level");
        ok &= scale.findInto(api.swsGetContext, "sws_getContext");
        ok &= scale.findInto(api.swsScale, "sws_scale");
        ok &= scale.findInto(api.swsFreeContext, "sws_freeContext");
        ff.complete = ok;
        // The table may be partly filled here; complete stays false, so it is not handed out.
        if (!ok) {
            ff.error = QStringLiteral("FFmpeg lacks an entry point the program needs");
            return;
        }
        // Silences FFmpeg's log for the whole process; possible only now that the pointer is known
        // to be set.
        api.logSetLevel(AV_LOG_QUIET);
    });
    return ff;
}

}  // namespace

const FfmpegApi* ffmpegLibrary() {
    const LoadedFfmpeg& ff = loaded();
    return ff.complete ? &ff.api : nullptr;
}

QString ffmpegLoadError() {
    // Also triggers the load if nothing has yet; empty after a successful one.
    return loaded().error;
}

}  // namespace tesuvo::movie
