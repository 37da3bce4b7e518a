/*
 * Hands a URL to the platform opener and, from the callback that receives the reason for a
 * failure, shows a modal message with copyable text.
 */
#include "display/OpenWithDesktop.h"

#include "platform/ExternalOpener.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace tesuvo::display {

void openWithDesktop(QWidget* parent, const QUrl& url) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    if (!parent) parent = QApplication::activeWindow();
    // The QPointer turns null if the parent is destroyed before the callback runs, so the box then
    // has no parent instead of a dangling one.
    platform::openExternally(url, [parent = QPointer<QWidget>(parent), target](const QString& why) {
        QMessageBox box(
            QMessageBox::Information, QStringLiteral("Tesuvo"),
            QApplication::translate("OpenWithDesktop", "Nothing opened %1: %2.").arg(target, why),
            QMessageBox::Ok, parent);
        box.setInformativeText(
            QApplication::translate("OpenWithDesktop", "You can copy it from here."));
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    });
}

}  // namespace tesuvo::display
