#pragma once

#include "filelist/EntryInfoText.h"

#include <cstdint>

namespace tesuvo::widgets {

// The panels' colours (ARGB). Every alpha is multiplied by the fade level before drawing.
namespace colour {
constexpr uint32_t kPanelBackground = 0x7F000000u;
constexpr uint32_t kFrame = 0xFFFCCF3Eu;
constexpr uint32_t kScrollThumb = 0x7FFCCF3Eu;
constexpr uint32_t kTitle = 0xFFFFFFFFu;
constexpr uint32_t kDisplayedBar = 0x7FFFA7BDu;
constexpr uint32_t kDisplayedBarTop = 0x3FFFA7BDu;  // thumbnail cells: 63 at the top
constexpr uint32_t kLibraryBar = 0x7F4040E7u;
constexpr uint32_t kMarkedBar = 0x7F5FBF5Fu;
constexpr uint32_t kCursorBarTop = 0x00FF7F00u;
constexpr uint32_t kCursorBarBottom = 0x7FFF7F00u;
constexpr uint32_t kPointer = 0xBFFCCF3Eu;
constexpr uint32_t kMissingThumbnail = 0xFFFF0000u;  // DebugMode: no stored thumbnail
}  // namespace colour

// The name colour of an entry kind.
constexpr uint32_t kindColour(filelist::PanelEntryKind kind) {
    switch (kind) {
        case filelist::PanelEntryKind::Folder:
            return 0xFF00FF00u;
        case filelist::PanelEntryKind::Archive:
            return 0xFF00FFFFu;
        case filelist::PanelEntryKind::Image:
            return 0xFFFFFFFFu;
        case filelist::PanelEntryKind::Library:
            return 0xFFFFFF00u;
        case filelist::PanelEntryKind::Other:
            break;
    }
    return 0xFFDFBFBFu;
}

// `argb` with its alpha multiplied by level / 255 (truncated).
constexpr uint32_t faded(uint32_t argb, int level) {
    const uint32_t alpha = (argb >> 24) * static_cast<uint32_t>(level < 0 ? 0 : level) / 255u;
    return (alpha > 255 ? 255u : alpha) << 24 | (argb & 0x00FFFFFFu);
}

}  // namespace tesuvo::widgets
