#pragma once

#include "decode/ImageSlot.h"

#include <QImage>

namespace tesuvo::tools {

// The slot's pixels as a top-down picture.
QImage slotImage(const decode::ImageSlot& slot);

}  // namespace tesuvo::tools
