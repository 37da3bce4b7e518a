#pragma once

#include "commands/KeyPageModel.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tesuvo::app {

// "By key typing": closes on the first key other than Shift or Ctrl alone, with its code.
class KeyTypeDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyTypeDialog(QWidget* parent = nullptr);
    int code() const { return code_; }
    bool shift() const { return shift_; }
    bool ctrl() const { return ctrl_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int code_ = -1;
    bool shift_ = false, ctrl_ = false;
};

// The "Key / Mouse setting" page: the trigger grid, the chosen slot's command list, the command
// and operands of its chosen line, copy and paste. The rules are KeyPageModel's; this page shows
// them and turns the user's edits into its calls (never the program's own filling of the
// controls). GUI thread.
class KeySettingPage : public QWidget {
    Q_OBJECT
public:
    KeySettingPage(const commands::KeySettings& bindings, QWidget* parent = nullptr);

    commands::KeySettings bindings() const { return model_.bindings(); }
    commands::KeyPageModel& model() { return model_; }
    // Chooses a slot as a click on its grid cell does.
    void SelectSlot(int code, bool shift, bool ctrl);
    // Asks before a paste overwrites commands (tests answer instead of a message box).
    std::function<bool()> confirmOverwrite;

private:
    void RefreshTriggerGrid();
    void showLines();
    void ShowLine();
    void cellClicked(int row, int column);
    void byKeypress();

    commands::KeyPageModel model_;
    QTableWidget* grid_;
    QLabel* heading_;
    QListWidget* lines_;
    QPushButton* insert_;
    QPushButton* delete_;
    QComboBox* command_;
    QGroupBox* operand1_;
    QLabel* help1_;
    QLineEdit* value1_;
    QGroupBox* operand2_;
    QLabel* help2_;
    QLineEdit* value2_;
    QLineEdit* text2_;
    QPushButton* paste_;
};

}  // namespace tesuvo::app
