#pragma once

#include "platform/IdleSuspension.h"

namespace tesuvo::app {

// The suspension counts live with the platform layer, so that dialogs of any library can hold
// idle work off.
using platform::IdleSuspension;
using platform::IdleWorkSuspension;

}  // namespace tesuvo::app
