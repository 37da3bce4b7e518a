#pragma once

#include <QDialog>
#include <QUrl>

namespace tesuvo::app {

// The modal about box: icon, product name and version, two lines about the makers, and a link
// label that opens the project's web page.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QUrl& webPage, QWidget* parent = nullptr);
};

}  // namespace tesuvo::app
