#pragma once

#include "display/PanelFade.h"

#include <QPoint>

namespace tesuvo::display {

// A panel's rectangle in client pixels, as last drawn; the right and bottom edges lie outside.
struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(QPoint p) const {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
};

// What the view knows of its panels: which are switched on, how visible the file list and the
// thumbnail panel are, and where they were drawn last (the pointer tests of the fade and of the
// "mouse is in ..." conditions use those). The overlay that draws the panels fills the rectangles.
// GUI thread only.
struct PanelState {
    bool fileListShown = true;    // ShowFileList
    bool thumbnailsShown = true;  // ShowThumb
    bool imageInfoShown = true;   // ShowImageInfo
    PanelFade fade;
    int thumbnailFirst = 0;  // the first visible thumbnail cell of the last frame
    PanelRect fileListRect, thumbnailRect;
    // Where the file list drew the cursor's row (client pixels): the file menu opens there when
    // a key asks for it.
    QPoint cursorRowPoint;
};

}  // namespace tesuvo::display
