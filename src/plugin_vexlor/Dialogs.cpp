/*
 * Builds two modal Qt dialogs on the stack and runs each until it closes. In the settings dialog,
 * fill puts a Settings object into the widgets at the start and again on Load Default, while
 * accept reads the widgets back, checks them and passes them to saveSettings. OK closes the dialog
 * only after a successful save. Both entry functions ask widgetsAvailable before they create any
 * widget.
 */
#include "Dialogs.h"

#include "Formats.h"
#include "Settings.h"

#include <spi/spi.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <array>

namespace vexlor {
namespace {

// In a host that runs only a QCoreApplication the cast gives null and the threads are not
// compared. Qt allows widgets only in the thread that owns the application object.
bool widgetsAvailable() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The check boxes in the order the dialog has always shown them (indices into formats()), the
// formats added since then at the end.
constexpr std::array<size_t, kFormatCount> kBoxOrder = {0, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10, 11};

// The widgets hold the only copy of the values being edited, so Cancel has nothing to undo.
class SettingsDialog : public QDialog {
public:
    explicit SettingsDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("vexlor.spi config"));
        auto* grid = new QGridLayout;
        for (size_t slot = 0; slot < kFormatCount; ++slot) {
            const size_t index = kBoxOrder[slot];
            auto* box = new QCheckBox(qs(formats()[index].label), this);
            box->setObjectName(qs(formats()[index].key));
            if (!formatInstalled(index)) {
                // The flag is still kept and saved, for a system where a loader turns up later.
                box->setEnabled(false);
                box->setToolTip(
                    QStringLiteral("No GdkPixbuf loader for this format is installed."));
            }
            // Stored by format index, not by grid position, so that fill and accept can pair
            // boxes_[i] with enabled[i]. Slot 4, for instance, shows format 1 (JPEG) in row 1,
            // column 0, and its box is boxes_[1].
            boxes_[index] = box;
            grid->addWidget(box, int(slot / 4), int(slot % 4));
        }

        dpi_ = new QLineEdit(this);
        dpi_->setObjectName(QStringLiteral("dpi"));
        dpi_->setMaxLength(255);
        auto* dpiRow = new QHBoxLayout;
        dpiRow->addWidget(new QLabel(QStringLiteral("Metafile resolution (DPI)"), this));
        dpiRow->addWidget(dpi_);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        QPushButton* loadDefault =
            buttons->addButton(QStringLiteral("Load Default"), QDialogButtonBox::ResetRole);
        loadDefault->setObjectName(QStringLiteral("loadDefault"));
        connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
        // Only the dialog is refilled: nothing changes until OK.
        connect(loadDefault, &QPushButton::clicked, this, [this] { fill(Settings::defaults()); });

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(dpiRow);
        layout->addWidget(buttons);
        // Has to follow the creation of the widgets: fill uses dpi_ and the entries of boxes_,
        // which are null until then.
        fill(currentSettings());
    }

    void accept() override {
        bool ok = false;
        // The whole trimmed text must be a decimal number: " 96 " passes, while "96.5", "0x60" and
        // an empty field leave ok false.
        const int dpi = dpi_->text().trimmed().toInt(&ok, 10);
        if (!ok || dpi < 1 || dpi > kMaxDpi) {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                            QStringLiteral("Invalid DPI"), QMessageBox::Ok, this);
            box.exec();
            // Returning without QDialog::accept keeps the dialog open with the user's entries,
            // here and after a failed save.
            return;
        }
        Settings settings;
        settings.dpi = dpi;
        for (size_t i = 0; i < kFormatCount; ++i) settings.enabled[i] = boxes_[i]->isChecked();
        if (!saveSettings(settings)) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"),
                            QStringLiteral("The settings could not be written to %1.")
                                .arg(QString::fromStdString(settingsFilePath())),
                            QMessageBox::Ok, this);
            box.exec();
            return;
        }
        QDialog::accept();
    }

private:
    void fill(const Settings& settings) {
        for (size_t i = 0; i < kFormatCount; ++i) boxes_[i]->setChecked(settings.enabled[i]);
        dpi_->setText(QString::number(settings.dpi));
    }

    // These pointers do not own the widgets, which are children of the dialog and are deleted with
    // it.
    std::array<QCheckBox*, kFormatCount> boxes_{};
    QLineEdit* dpi_ = nullptr;
};

}  // namespace

int showSettingsDialog(void* parent) {
    if (!widgetsAvailable()) return SPI_NOT_IMPLEMENTED;
    SettingsDialog dialog(static_cast<QWidget*>(parent));
    dialog.exec();
    // Cancel gives SPI_OK too, since the result of exec is not passed on.
    return SPI_OK;
}

int showAboutBox(void* parent) {
    if (!widgetsAvailable()) return SPI_NOT_IMPLEMENTED;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About vexlor.spi"),
                    QStringLiteral("vexlor.spi  v0.7\n"
                                   "BMP/PNG/GIF/TIFF/JPEG/ICO/WMF/EMF/WebP/AVIF/HEIF/SVG plug-in "
                                   "using GdkPixbuf\n"
                                   "Tesuvo's built-in decoder, running on GdkPixbuf %1")
                        .arg(QString::fromStdString(pixbufVersion())),
                    QMessageBox::Ok, static_cast<QWidget*>(parent));
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return SPI_OK;
}

}  // namespace vexlor
