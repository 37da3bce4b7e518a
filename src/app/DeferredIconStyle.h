#pragma once

#include <QProxyStyle>

namespace tesuvo::app {

// The application's own style (whichever the desktop or -style picks), except that a standard
// icon asked for without a style option is made the first time it is drawn or measured. Qt's
// standard icons are image files; reading the first of them makes Qt load every image-format
// plug-in it has, and the menu bar asks for one (its overflow button) while the window is built.
// With this style that happens, if ever, when such an icon is first shown.
class DeferredIconStyle : public QProxyStyle {
public:
    DeferredIconStyle() = default;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

}  // namespace tesuvo::app
