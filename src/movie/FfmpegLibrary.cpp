#include "movie/FfmpegLibrary.h"

#include "platform/DynamicLibrary.h"

#include <array>
#include <mutex>

namespace tesuvo::movie {

namespace {

// The sonames of the versions the program was built against.
QString soname(const char* base, int major) {
    return QStringLiteral("lib%1.so.%2").arg(QLatin1String(base)).arg(major);
}

struct LoadedFfmpeg {
    std::array<platform::DynamicLibrary, 4> libraries;  // avutil, avcodec, avformat, swscale
    FfmpegApi api;
    bool complete = false;
    QString error;
};

template <typename Function>
void find(const platform::DynamicLibrary& library, Function& out, const char* name, bool& ok) {
    out = library.find<Function>(name);
    if (!out) ok = false;
}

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
        const auto& [util, codec, format, scale] = ff.libraries;
        FfmpegApi& api = ff.api;
        bool ok = true;
        find(format, api.openInput, "avformat_open_input", ok);
        find(format, api.findStreamInfo, "avformat_find_stream_info", ok);
        find(format, api.findBestStream, "av_find_best_stream", ok);
        find(format, api.closeInput, "avformat_close_input", ok);
        find(format, api.readFrame, "av_read_frame", ok);
        find(format, api.seekFrame, "av_seek_frame", ok);
        find(codec, api.findDecoder, "avcodec_find_decoder", ok);
        find(codec, api.allocCodecContext, "avcodec_alloc_context3", ok);
        find(codec, api.parametersToContext, "avcodec_parameters_to_context", ok);
        find(codec, api.openCodec, "avcodec_open2", ok);
        find(codec, api.sendPacket, "avcodec_send_packet", ok);
        find(codec, api.receiveFrame, "avcodec_receive_frame", ok);
        find(codec, api.flushBuffers, "avcodec_flush_buffers", ok);
        find(codec, api.freeCodecContext, "avcodec_free_context", ok);
        find(codec, api.packetAlloc, "av_packet_alloc", ok);
        find(codec, api.packetFree, "av_packet_free", ok);
        find(codec, api.packetUnref, "av_packet_unref", ok);
        find(util, api.frameAlloc, "av_frame_alloc", ok);
        find(util, api.frameFree, "av_frame_free", ok);
        find(util, api.frameUnref, "av_frame_unref", ok);
        find(util, api.dictSet, "av_dict_set", ok);
        find(util, api.dictFree, "av_dict_free", ok);
        find(util, api.logSetLevel, "av_log_set_level", ok);
        find(scale, api.swsGetContext, "sws_getContext", ok);
        find(scale, api.swsScale, "sws_scale", ok);
        find(scale, api.swsFreeContext, "sws_freeContext", ok);
        ff.complete = ok;
        if (!ok) {
            ff.error = QStringLiteral("FFmpeg lacks an entry point the program needs");
            return;
        }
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
    return loaded().error;
}

}  // namespace tesuvo::movie
