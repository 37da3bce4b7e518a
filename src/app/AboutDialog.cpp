/*
 * Builds the about box once, in its constructor: an icon beside a column of text labels, with an
 * OK button below. The labels and the button box are children of the dialog and go with it.
 * Clicking the link hands the address to the desktop while the box stays open, and OK closes it
 * through accept().
 */
#include "app/AboutDialog.h"

#include "app/ApplicationIcon.h"

#include "display/OpenWithDesktop.h"
#include "tesuvo/Version.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tesuvo::app {

AboutDialog::AboutDialog(const QUrl& webPage, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Tesuvo"));

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(48, 48));

    auto* name = new QLabel(
        QStringLiteral("Tesuvo Version %1").arg(QString::fromLatin1(version::kText)), this);
    auto* line1 =
        new QLabel(tr("A hardware-accelerated image viewer for the Linux desktop."), this);
    auto* line2 = new QLabel(tr("Made by the Tesuvo developers."), this);

    // The link: blue, underlined, 12 pixels, the hand cursor while over it.
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("webPageLink"));
    QFont linkFont = link->font();
    linkFont.setPixelSize(12);
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    // The address is percent-encoded and then HTML-escaped, since it stands inside a quoted
    // attribute: an & becomes &amp; there, and a quote cannot end the href early.
    link->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
            .arg(webPage.toString(QUrl::FullyEncoded).toHtmlEscaped(), tr("Tesuvo web page")));
    link->setCursor(Qt::PointingHandCursor);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The label only reports the click. The handler ignores the reported text and opens the
    // captured URL, so the escaping above does not affect what is opened.
    connect(link, &QLabel::linkActivated, this,
            [this, webPage](const QString&) { display::openWithDesktop(this, webPage); });

    auto* texts = new QVBoxLayout;
    for (QWidget* widget : {static_cast<QWidget*>(name), static_cast<QWidget*>(line1),
                            static_cast<QWidget*>(line2), static_cast<QWidget*>(link)})
        texts->addWidget(widget);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

}  // namespace tesuvo::app
