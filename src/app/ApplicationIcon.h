#pragma once

#include <QIcon>

namespace tesuvo::app {

// The program's icon, drawn at run time: a framed picture of a hill under a sun.
QIcon applicationIcon();

}  // namespace tesuvo::app
