// The Susie entry points. Each one turns its arguments into calls of the plug-in's parts and never
// lets an exception or a crash reach the host: every failure is a Susie result code.
#include "BitmapHandles.h"
#include "Dialogs.h"
#include "PictureCache.h"
#include "PixbufDecode.h"
#include "PluginInfo.h"
#include "Problem.h"
#include "Settings.h"
#include "SourceData.h"
#include "TextConvert.h"

#include <spi/spi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

using namespace vexlor;

template <typename Body>
int guarded(Body body) {
    clearProblem();
    catchLibraryMessages();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        setProblem("out of memory");
        return SPI_NO_MEMORY;
    } catch (...) {
        setProblem("an unexpected error in the plug-in");
        return SPI_INTERNAL_ERROR;
    }
}

// The scale the host asked for vector pictures on this thread, in percent.
thread_local int vectorScale = 100;

// The resolution vector pictures are rendered at: the setting's, times the host's scale.
int renderDpi() {
    return int(std::clamp<int64_t>(int64_t(currentSettings().dpi) * vectorScale / 100, 0, 1 << 20));
}

template <typename Char>
int pictureInfo(const Char* buf, intptr_t len, unsigned flag, SpiPictureInfo* info) {
    if (!info) return SPI_INTERNAL_ERROR;
    *info = {};
    return guarded([&] {
        SourceData source;
        int code = source.open(buf, len, flag);
        DecodedPicture picture;
        const int dpi = renderDpi();
        if (code == SPI_OK) code = decodePicture(source.bytes(), dpi, picture);
        if (code != SPI_OK) return code;
        describePicture(picture, *info);
        rememberPicture(source.bytes(), dpi, std::move(picture));  // for the GetPicture to come
        return code;
    });
}

template <typename Char>
int picture(const Char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo, SpiHandle* hBits,
            bool topRowFirst) {
    if (!hInfo || !hBits) return SPI_INTERNAL_ERROR;
    *hInfo = *hBits = nullptr;
    return guarded([&] {
        SourceData source;
        int code = source.open(buf, len, flag);
        if (code != SPI_OK) return code;
        const int dpi = renderDpi();
        std::optional<DecodedPicture> remembered = takeRememberedPicture(source.bytes(), dpi);
        DecodedPicture picture;
        if (remembered)
            picture = std::move(*remembered);
        else
            code = decodePicture(source.bytes(), dpi, picture);
        if (code == SPI_OK)
            code = makeBitmapHandles(picture.pixbuf.get(), topRowFirst, *hInfo, *hBits);
        return code;
    });
}

}  // namespace

extern "C" {

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    try {
        const std::vector<std::string> strings = pluginInfoStrings(currentSettings());
        if (infono < 0 || size_t(infono) >= strings.size() || !buf || buflen <= 0) return 0;
        const std::string& text = strings[size_t(infono)];
        const size_t length = std::min(text.size(), size_t(buflen) - 1);
        std::memcpy(buf, text.data(), length);
        buf[length] = '\0';
        return int(length);
    } catch (...) {
        return 0;
    }
}

// The first 2 KiB of the file are not looked at: the answer goes by the name alone.
SPI_EXPORT int IsSupported(const char* filename, const void* /*header2k*/) {
    try {
        return filename && nameSupported(codePointsOfUtf8(filename), currentSettings()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

SPI_EXPORT int IsSupportedW(const char16_t* filename, const void* /*header2k*/) {
    try {
        return filename && nameSupported(codePointsOfUtf16(filename), currentSettings()) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

SPI_EXPORT int GetPictureInfo(const char* buf, intptr_t len, unsigned flag, SpiPictureInfo* info) {
    return pictureInfo(buf, len, flag, info);
}

SPI_EXPORT int GetPictureInfoW(const char16_t* buf, intptr_t len, unsigned flag,
                               SpiPictureInfo* info) {
    return pictureInfo(buf, len, flag, info);
}

// The progress callback and its data are accepted and not called: decoding from memory is quick
// next to reading the file, which the host does itself.
SPI_EXPORT int GetPicture(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                          SpiHandle* hBits, SpiProgress, intptr_t) {
    return picture(buf, len, flag, hInfo, hBits, false);
}

SPI_EXPORT int GetPictureW(const char16_t* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                           SpiHandle* hBits, SpiProgress, intptr_t) {
    return picture(buf, len, flag, hInfo, hBits, false);
}

SPI_EXPORT int GetPictureRev(const char* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                             SpiHandle* hBits, SpiProgress, intptr_t) {
    return picture(buf, len, flag, hInfo, hBits, true);
}

SPI_EXPORT int GetPictureRevW(const char16_t* buf, intptr_t len, unsigned flag, SpiHandle* hInfo,
                              SpiHandle* hBits, SpiProgress, intptr_t) {
    return picture(buf, len, flag, hInfo, hBits, true);
}

// No preview of its own: hosts fall back to the full picture.
SPI_EXPORT int GetPreview(const char*, intptr_t, unsigned, SpiHandle*, SpiHandle*, SpiProgress,
                          intptr_t) {
    return SPI_NOT_IMPLEMENTED;
}

SPI_EXPORT int GetPreviewW(const char16_t*, intptr_t, unsigned, SpiHandle*, SpiHandle*, SpiProgress,
                           intptr_t) {
    return SPI_NOT_IMPLEMENTED;
}

SPI_EXPORT int ConfigurationDlg(void* parent, int fnc) {
    return guarded([&] { return fnc == 0 ? showAboutBox(parent) : showSettingsDialog(parent); });
}

// Why the last call on this thread failed, as UTF-8, cut to the buffer and terminated; the
// length written, 0 when there is nothing to tell.
SPI_EXPORT int GetLastProblem(char* buf, int buflen) {
    if (!buf || buflen <= 0) return 0;
    const std::string_view text = problem();
    size_t length = std::min(text.size(), size_t(buflen - 1));
    // A cut never splits a UTF-8 sequence.
    while (length > 0 && length < text.size() && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(buf, text.data(), length);
    buf[length] = '\0';
    return int(length);
}

SPI_EXPORT void SetVectorScale(int percent) {
    vectorScale = std::clamp(percent, 1, 10000);
}

// Tells Tesuvo that this is its own decoder plug-in.
SPI_EXPORT int IsVexlor(void) {
    return 1;
}

}  // extern "C"
