#pragma once

#include "commands/KeySettings.h"
#include "platform/IdleSuspension.h"
#include "platform/SettingsStore.h"

#include <QDialog>
#include <QSize>

#include <functional>
#include <vector>

class QFormLayout;
class QTabWidget;

namespace tesuvo::display {
class ImageView;
}
namespace tesuvo::filelist {
class Document;
}

namespace tesuvo::app {

class KeySettingPage;

// The "Settings" sheet: ten pages over a working copy of the settings and of the key bindings.
// Nothing reaches the program or its files before OK; then the values go back into the running
// objects, the settings file and the key file, and "Please restart Tesuvo." says when a change
// takes effect only at the next start. A value out of its range keeps the sheet open on its page.
// Every control's object name is the key it edits. GUI thread, modal; idle work waits meanwhile.
class SettingsSheet : public QDialog {
    Q_OBJECT
public:
    struct Running {
        display::ImageView& view;
        filelist::Document& document;
        platform::SettingsStore& store;
        platform::SettingsSnapshot& frameSettings;
        commands::KeySettings& keySettings;
        QString keyFile;
        // Re-titles the main window (the full-path title changed).
        std::function<void()> retitle;
    };
    SettingsSheet(Running running, QWidget* parent = nullptr);
    ~SettingsSheet() override;

    QTabWidget* pages() const { return pages_; }
    // The messages shown on the last OK (tests read them; the sheet shows them too).
    const QStringList& messages() const { return messages_; }
    // Shows messages in message boxes (off in tests, which read messages()).
    void setInteractive(bool on) { interactive_ = on; }

    void accept() override;
    // Either way out keeps the size the user gave the dialog for the next time.
    void done(int result) override;

private:
    // One control: fills itself from the working values, and on OK checks and stores its value
    // (a message when it is not accepted).
    struct Control {
        int page = 0;
        std::function<QString()> commit;
    };
    QFormLayout* addPage(const QString& caption);
    void check(QFormLayout* page, platform::NumberSetting key, const QString& text);
    // A list whose item i stands for valueOf(i); a stored value no item stands for selects
    // nothing, and OK then keeps it.
    void combo(QFormLayout* page, platform::NumberSetting key, const QString& text,
               const QStringList& items, std::function<int(int index)> valueOf);
    void number(QFormLayout* page, platform::NumberSetting key, const QString& text);
    enum class Browse { None, Folder, File };
    void text(QFormLayout* page, platform::StringSetting key, const QString& caption,
              Browse browse = Browse::None, const QString& filter = {});
    void buildSusiePage();
    void buildSystemPage();
    void buildDisplayPage();
    void buildSlideshowPage();
    void buildThumbnailPage();
    void buildMoviePage();
    void buildGhostscriptPage();
    void buildEtcPage();
    void buildImageInfoPage();
    void fontRow(QFormLayout* page, platform::StringSetting family, platform::NumberSetting height,
                 const QString& caption, int defaultHeight);
    // Copies the accepted working values into the running objects and the files.
    void apply();
    void say(const QString& message);

    Running running_;
    QSize openedSize_;  // the size it opened at (the last one the user gave it)
    platform::IdleWorkSuspension idleWorkHeld_;
    platform::SettingsSnapshot before_, working_;
    QTabWidget* pages_;
    KeySettingPage* keyPage_ = nullptr;
    std::vector<Control> controls_;
    QStringList messages_;
    bool interactive_ = true;
};

}  // namespace tesuvo::app
