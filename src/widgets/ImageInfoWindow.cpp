/*
 * Draws an information box over each loaded still picture's side of the view, building it anew on
 * each call. draw picks the items to describe, gets their lines from imageInfoLines, measures them
 * to size the box and paints them from the top down. A GPS line with a map address also registers
 * a widget over itself, and a double click on that opens the address.
 */
#include "widgets/ImageInfoWindow.h"

#include "decode/DocumentPages.h"
#include "display/ImageView.h"
#include "display/OpenWithDesktop.h"
#include "widgets/PanelColours.h"

#include <QUrl>

#include <algorithm>

namespace tesuvo::widgets {

namespace {

using display::PixelRect;
using platform::NumberSetting;
using platform::StringSetting;

// The separator before a new group: brighter in its middle than at its ends.
void drawSeparator(display::SceneRenderer& scene, int left, int right, int y) {
    // The frame colour's own alpha is masked off so that the three points can set theirs: 32 at
    // the ends and 128 in the middle.
    const uint32_t rgb = colour::kFrame & 0x00FFFFFFu;
    scene.drawLineStrip({{left, y, 32u << 24 | rgb},
                         {(left + right) / 2, y, 128u << 24 | rgb},
                         {right - 1, y, 32u << 24 | rgb}});
}

}  // namespace

void BrowseMapByGpsWidget::OnLButtonDblClk(Qt::KeyboardModifiers, int, int) {
    // The desktop's handler for the address; without one the address is shown to copy.
    display::openWithDesktop(nullptr, QUrl(address_));
}

// The locale is not set here, so dates follow the application's default QLocale.
InfoWindowOptions ImageInfoWindow::options() const {
    const platform::SettingsSnapshot& s = view_.settings();
    InfoWindowOptions options;
    options.pluginComment = s.flag(NumberSetting::ShowSusiePluginComment);
    options.exifMain = s.flag(NumberSetting::ShowExifMainInfo);
    options.exifSub = s.flag(NumberSetting::ShowExifSubInfo);
    options.exifGps = s.flag(NumberSetting::ShowExifGpsInfo);
    options.browseMap = s.flag(NumberSetting::EnableBrowseMapByGps);
    options.mapUrl = s.string(StringSetting::BrowseMapURL);
    return options;
}

void ImageInfoWindow::draw(display::SceneRenderer& scene) {
    if (!view_.panels().imageInfoShown || !view_.device()) return;
    const std::vector<display::DisplayItem>& items = view_.items();
    // These pointers lead into the view's own item vector, which must not change until the drawing
    // is done.
    std::vector<const display::DisplayItem*> shown;
    for (const display::DisplayItem& item : items)
        if (item.visible && item.ready && !item.movie && item.slot >= 0) shown.push_back(&item);
    if (shown.empty()) return;

    const int clientWidth = view_.device()->viewport().width;
    const int clientHeight = view_.device()->viewport().height;
    const int lineHeight = std::max(1, view_.infoTextHeight());
    // Each box gets an equal share of the width for its text: 1000 pixels and two pictures give
    // 984 / 2 = 492. The lower bound keeps a tiny client from giving a negative width.
    const int maxWidth = std::max(0, (clientWidth - 16) / int(shown.size()));
    const bool swapped = view_.settings().flag(NumberSetting::OpenLeft);
    display::TextObject& text = view_.infoText();
    const InfoWindowOptions windowOptions = options();
    display::gpu::Device& device = *view_.device();
    // Blending is needed for the separator's partial alpha, and with the depth test off the boxes
    // are not hidden by what was drawn before.
    device.setAlphaBlend(true);
    device.setDepthTest(false);

    for (size_t i = 0; i < shown.size(); ++i) {
        decode::ImageSlot& slot = view_.document().slot(shown[i]->slot);
        if (!slot.loaded()) continue;
        const filelist::FileListEntry& entry = slot.entry();
        // Screen pixels per picture pixel, as the last frame measured it.
        const double zoom = shown[i]->magnification;
        const InfoWindowText info = imageInfoLines(
            decode::shownPath(entry), decode::shownName(entry), slot.info(), zoom, windowOptions);
        int widest = 0;
        for (const InfoLine& line : info.lines)
            widest = std::max(widest, text.MeasureText(line.text).width());
        // The extra 8 pixels are the 4 pixels of padding on either side of the text.
        const int boxWidth = std::min(widest, maxWidth) + 8;
        const int boxHeight = int(info.lines.size()) * lineHeight;
        // The right one of a twin page sits at the right edge.
        const bool right = shown.size() == 2 && (i == 1) != swapped;
        // The second picture is the right one, or the first with OpenLeft set. In a client 1000
        // wide, a box of 308 on the right runs from 684 to 992.
        const int left = right ? clientWidth - 8 - boxWidth : 8;
        const PixelRect box{left, clientHeight - 8 - boxHeight, left + boxWidth, clientHeight - 8};
        scene.fillRect(box, colour::kPanelBackground);
        scene.outlineRect(box, colour::kFrame);
        for (size_t k = 0; k < info.lines.size(); ++k) {
            const int top = box.top + int(k) * lineHeight;
            // The test of k comes first because the first line has no predecessor to compare with.
            if (k > 0 && info.lines[k].group != info.lines[k - 1].group)
                drawSeparator(scene, box.left, box.right, top);
            text.DrawTextInRect(info.lines[k].text,
                                QRect(box.left + 4, top, boxWidth - 8, lineHeight), 0xFFFFFFFFu, 0);
            if (info.lines[k].group == InfoGroup::Gps && !info.mapAddress.isEmpty()) {
                auto link = std::make_unique<BrowseMapByGpsWidget>(
                    info.mapAddress, view_.settings().flag(NumberSetting::ThumbSingleClickMode));
                // The link covers the full width of the box, not just the text, and gets its
                // rectangle before the registry takes ownership.
                link->rect = {box.left, top, box.right, top + lineHeight};
                registry_.AddWidget(std::move(link));
            }
        }
    }
}

}  // namespace tesuvo::widgets
