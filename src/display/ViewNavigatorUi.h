#pragma once

#include "filelist/Navigator.h"

#include <memory>

namespace tesuvo::display {

class ImageView;

// What the navigator asks of the view: the "Go to next folder?" dialog, messages over the main
// window, the new page's display items and caption, the wait cursor and redraws.
std::unique_ptr<filelist::NavigatorUi> makeNavigatorUi(ImageView& view);

}  // namespace tesuvo::display
