#pragma once

#include "platform/HelpPage.h"

namespace tesuvo::app {

// The help of the tesuvo command: what it opens, its switches, environment and files.
platform::HelpPage programHelpPage();

}  // namespace tesuvo::app
