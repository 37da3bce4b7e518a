#pragma once

#include "display/ImageView.h"
#include "platform/IdleSuspension.h"
#include "platform/SettingsStore.h"

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QLabel;

namespace tesuvo::app {

// The pattern field of the search: Up and Down (with or without Ctrl) go to the dialog, which
// moves between matches; every other key edits as usual.
class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void stepRequested(bool down, bool control);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "Incremental Search": as the pattern is typed the file-list cursor jumps to the first entry
// whose name matches it; Down and Up go to the next and previous match, Ctrl+Down and Ctrl+Up to
// the last and the first. Wildcards, or a regular expression, optionally expanded by C/Migemo.
// Reads Regex, IgnoreCase and Migemo when made and writes them when it goes; holds idle work
// off for its lifetime, so the list it searches is not rebuilt under it. GUI thread, modal.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(display::ImageView& view, platform::SettingsStore& store,
                 QWidget* parent = nullptr);
    ~SearchDialog() override;

    // Places the dialog beside the file list (right of it, level with its top), or below it when
    // the screen has no room on the right; always within the screen.
    void placeBesideFileList();

private:
    // Searches from `start` in one direction and moves the cursor to a match.
    void search(int start, bool forward);
    void step(bool down, bool control);
    void optionsChanged();
    void updateUsage();

    display::ImageView& view_;
    platform::SettingsStore& store_;
    platform::IdleWorkSuspension idleWorkHeld_;
    SearchEdit* pattern_;
    QCheckBox* regex_;
    QCheckBox* ignoreCase_;
    QCheckBox* migemo_;
    QLabel* usage_;
    bool migemoAvailable_ = false;
};

}  // namespace tesuvo::app
