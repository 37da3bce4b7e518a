#pragma once

#include "display/SceneRenderer.h"
#include "filelist/EntryInfoText.h"
#include "filelist/FileListPaging.h"
#include "widgets/ScrollWidget.h"
#include "widgets/ThumbnailTextures.h"
#include "widgets/WidgetRegistry.h"

#include <vector>

namespace tesuvo::display {
class ImageView;
}

namespace tesuvo::widgets {

// The thumbnail panel (a grid at the top left) and the file list (a column of names to its
// right, with a title line, the information line of the entry under the cursor and a scroll
// bar). Both follow the file-list cursor and fade together; every visible entry is a FileWidget.
// Drawn by the overlay pass on the GUI thread with the document's list lock held.
class FileListPanel {
public:
    FileListPanel(display::ImageView& view, WidgetRegistry& registry);

    // The overlay pass draws the thumbnail panel first and the file list later (the information
    // window goes between them). Both need the list of this frame (none: nothing is drawn) and
    // the list positions shown in the view.
    void drawThumbnails(display::SceneRenderer& scene, filelist::FileList* list,
                        const std::vector<int>& displayedPositions);
    void drawFileList(display::SceneRenderer& scene, filelist::FileList* list,
                      const std::vector<int>& displayedPositions);
    void releaseTextures() { thumbnails_.clear(); }
    std::size_t textureCount() const { return thumbnails_.size(); }

private:
    struct Frame {
        filelist::FileList* list = nullptr;
        filelist::PanelMetrics metrics;
        int level = 0;
        int clientWidth = 0, clientHeight = 0;
        int cursor = 0;
        int count = 0;
        const std::vector<int>* displayed = nullptr;
        bool isDisplayed(int position) const;
    };
    Frame frameOf(filelist::FileList* list, const std::vector<int>& displayedPositions) const;
    filelist::PanelEntryKind kindOf(const filelist::FileListEntry& entry);
    void drawScrollBar(display::SceneRenderer& scene, const Frame& frame,
                       const display::PixelRect& box, const filelist::PositionRange& range);
    void drawCell(display::SceneRenderer& scene, const Frame& frame, int position,
                  const display::PixelRect& cell);

    decode::ExtensionSet archives_;  // collected on first use
    display::PixelRect cursorCell_;  // the cursor's thumbnail cell of this frame, if visible
    bool cursorCellVisible_ = false;

    display::ImageView& view_;
    WidgetRegistry& registry_;
    ThumbnailTextures thumbnails_;
};

}  // namespace tesuvo::widgets
