#pragma once

#include "decode/SPIHandler.h"

#include <QImage>

namespace tesuvo::tools {

// The slot's pixels as a top-down picture.
QImage slotImage(const decode::SPIHandler& slot);

}  // namespace tesuvo::tools
