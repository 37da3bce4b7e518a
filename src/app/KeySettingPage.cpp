/*
 * Lets the user pick a trigger with its Shift and Ctrl state and edit the command lines bound to
 * it. A slot is chosen by a grid click or by KeyTypeDialog, and both end in SelectSlot(). Edits go
 * into model_ first, and the view is then redrawn from it in a chain: RefreshTriggerGrid() fills
 * the grid and calls showLines(), which fills the line list and calls ShowLine() for the command
 * and operand controls. Signals are blocked in the last two, so that filling does not come back as
 * an edit.
 */
#include "app/KeySettingPage.h"

#include "commands/CommandTable.h"
#include "commands/PhysicalKeys.h"
#include "commands/Triggers.h"
#include "platform/StringTable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tesuvo::app {

namespace {

// RefreshTriggerGrid() picks among the first four for its cells; the last marks heading rows in
// the command list.
const QColor kGridBackground(223, 255, 223);
const QColor kSelectedCell(255, 191, 191);
const QColor kEmptyCell(221, 221, 255);
const QColor kBoundCell(243, 243, 255);
const QColor kHeadingRow(176, 255, 255);

}  // namespace

KeyTypeDialog::KeyTypeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("By key typing"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Press the key to customize"), this));
    // Keeps an input method from composing the key, so that it arrives as a plain key press.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void KeyTypeDialog::keyPressEvent(QKeyEvent* event) {
    // Shift or Ctrl alone keeps the dialog waiting. Their state is read from the modifiers of the
    // key that follows.
    if (event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control) return;
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // The keypad flag and the native scan code go along because Qt's key value alone does not
    // tell, for example, a keypad digit from one on the main row.
    code_ = commands::virtualKeyFromKeyPress(event->key(), keypad, event->nativeScanCode());
    shift_ = event->modifiers().testFlag(Qt::ShiftModifier);
    ctrl_ = event->modifiers().testFlag(Qt::ControlModifier);
    // The event is not passed to QDialog, so Escape and Enter are captured as keys here instead of
    // closing the dialog in their usual way.
    accept();
}

KeySettingPage::KeySettingPage(const commands::KeySettings& bindings, QWidget* parent)
    : QWidget(parent), model_(bindings) {
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("grid"));
    // Column 0 names the key and columns 1 to 4 are its modifier combinations. cellClicked() and
    // RefreshTriggerGrid() both rely on this order.
    grid_->setColumnCount(5);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral(" "),
                                      QStringLiteral("Shift"), QStringLiteral("Ctrl"),
                                      QStringLiteral("Shift + Ctrl")});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The chosen slot is shown by cell colour, so the widget's own selection is switched off.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int column : {0, 1, 2, 3}) grid_->setColumnWidth(column, column == 0 ? 80 : 40);
    // The commands take what the dialog's width leaves.
    grid_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    auto* byKey = new QPushButton(QStringLiteral("By keypress"), this);
    byKey->setObjectName(QStringLiteral("byKeypress"));

    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    lines_ = new QListWidget(this);
    lines_->setObjectName(QStringLiteral("lines"));
    insert_ = new QPushButton(QStringLiteral("Insert command"), this);
    insert_->setObjectName(QStringLiteral("insert"));
    delete_ = new QPushButton(QStringLiteral("Delete command"), this);
    delete_->setObjectName(QStringLiteral("delete"));
    command_ = new QComboBox(this);
    command_->setObjectName(QStringLiteral("command"));
    const commands::KeySettings& catalogue = model_.bindings();
    // Rows are added in DialogOrder(), one per id even when there is no definition, because the
    // row number itself is passed to chooseCommand() and comes back from commandRow(). Skipping an
    // id would shift all rows after it.
    for (int id : commands::KeySettings::DialogOrder()) {
        const commands::CommandDef* def = catalogue.Definition(id);
        command_->addItem(def ? def->name : QStringLiteral("unknown"), id);
        // Only the look differs: a heading is still an ordinary row that can be picked.
        if (commands::isHeading(id)) {
            const int row = command_->count() - 1;
            command_->setItemData(row, kHeadingRow, Qt::BackgroundRole);
            command_->setItemData(row, Qt::AlignCenter, Qt::TextAlignmentRole);
        }
    }
    operand1_ = new QGroupBox(QStringLiteral("Operand1"), this);
    operand1_->setObjectName(QStringLiteral("operand1"));
    help1_ = new QLabel(operand1_);
    help1_->setWordWrap(true);
    value1_ = new QLineEdit(operand1_);
    value1_->setObjectName(QStringLiteral("operand1Value"));
    // The validator still lets unfinished input such as a lone "-" through while typing, so the
    // handlers below check the conversion themselves.
    value1_->setValidator(new QIntValidator(value1_));
    auto* op1 = new QVBoxLayout(operand1_);
    op1->addWidget(help1_);
    op1->addWidget(value1_);
    operand2_ = new QGroupBox(QStringLiteral("Operand2"), this);
    operand2_->setObjectName(QStringLiteral("operand2"));
    help2_ = new QLabel(operand2_);
    help2_->setWordWrap(true);
    value2_ = new QLineEdit(operand2_);
    value2_->setObjectName(QStringLiteral("operand2Value"));
    value2_->setValidator(new QIntValidator(value2_));
    text2_ = new QLineEdit(operand2_);
    text2_->setObjectName(QStringLiteral("operand2Text"));
    auto* op2 = new QVBoxLayout(operand2_);
    op2->addWidget(help2_);
    op2->addWidget(value2_);
    op2->addWidget(text2_);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("copy"));
    paste_ = new QPushButton(QStringLiteral("Paste"), this);
    paste_->setObjectName(QStringLiteral("paste"));
    // Stays off until something has been copied; the Copy handler turns it on.
    paste_->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(grid_, 1);
    left->addWidget(byKey);
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(insert_);
    lineButtons->addWidget(delete_);
    auto* clipboard = new QHBoxLayout;
    clipboard->addWidget(copy);
    clipboard->addWidget(paste_);
    auto* edit = new QGroupBox(QStringLiteral("Edit command"), this);
    auto* editLayout = new QVBoxLayout(edit);
    editLayout->addWidget(command_);
    editLayout->addWidget(operand1_);
    editLayout->addWidget(operand2_);
    auto* right = new QVBoxLayout;
    right->addWidget(heading_);
    right->addWidget(lines_, 1);
    right->addLayout(lineButtons);
    right->addWidget(edit);
    right->addLayout(clipboard);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Kept in a member so that the question can be replaced. The paste handler treats an empty
    // function as a refusal.
    confirmOverwrite = [this] {
        return QMessageBox::question(this, QStringLiteral("Settings"), platform::loadString(478),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    connect(grid_, &QTableWidget::cellClicked, this, &KeySettingPage::cellClicked);
    connect(byKey, &QPushButton::clicked, this, &KeySettingPage::byKeypress);
    connect(lines_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that the list has no current line.
        if (row < 0) return;
        model_.selectLine(row);
        // The lines themselves have not changed, so only the editing controls are refreshed, and
        // the list is not rebuilt inside its own signal.
        ShowLine();
    });
    // Only the user's choices and keystrokes edit: the page's own filling is blocked.
    connect(command_, &QComboBox::activated, this, [this](int row) {
        model_.chooseCommand(row);
        // A changed command can alter the grid cell as well as the line text, so the whole chain
        // runs.
        RefreshTriggerGrid();
    });
    connect(insert_, &QPushButton::clicked, this, [this] {
        model_.insertCommand();
        RefreshTriggerGrid();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        model_.deleteCommand();
        RefreshTriggerGrid();
    });
    connect(value1_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok) return;  // an unfinished number keeps the stored operand
        const bool condition =
            commands::isCondition(model_.lines()[size_t(model_.selectedLine())].id);
        model_.setOperand1(value);
        if (condition) showLines();  // its "!" may come or go
        RefreshTriggerGrid();
    });
    connect(value2_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Only stores the value; neither the grid nor the line list is redrawn, and the same goes
        // for the text operand below.
        if (ok) model_.setOperand2(value);
    });
    connect(text2_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setOperandText(text); });
    connect(copy, &QPushButton::clicked, this, [this] {
        model_.copy();
        paste_->setEnabled(model_.canPaste());
    });
    connect(paste_, &QPushButton::clicked, this, [this] {
        if (!model_.slot().chosen()) return;
        // The user is asked only if the paste would overwrite something, and declining leaves the
        // model untouched.
        if (model_.pasteOverwrites() && !(confirmOverwrite && confirmOverwrite())) return;
        model_.paste();
        RefreshTriggerGrid();
    });
    RefreshTriggerGrid();
    // Code -1 stands for no slot, so the page opens with its command controls disabled until a key
    // is picked.
    SelectSlot(-1, false, false);
}

void KeySettingPage::RefreshTriggerGrid() {
    const std::span<const commands::TriggerName> triggers = commands::triggerNames();
    // Grid row and trigger index are the same number, which cellClicked() uses to get back from a
    // row to its code.
    grid_->setRowCount(int(triggers.size()));
    const commands::KeyPageModel::Slot slot = model_.slot();
    for (int row = 0; row < int(triggers.size()); ++row) {
        const QStringList texts = model_.gridRow(triggers[size_t(row)].code);
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(texts.value(column));
            // Shift adds 1 and Ctrl adds 2 to the first modifier column: plain is 1, Shift 2, Ctrl
            // 3, and both together 1 + 1 + 2 = 4.
            const bool selected = slot.chosen() && triggers[size_t(row)].code == slot.code &&
                                  column == 1 + (slot.shift ? 1 : 0) + (slot.ctrl ? 2 : 0);
            // The order of the tests decides: the key name column keeps its colour in any case,
            // and a selected cell shows as selected even when it is empty.
            item->setBackground(column == 0                      ? kGridBackground
                                : selected                       ? kSelectedCell
                                : texts.value(column) == u"----" ? kEmptyCell
                                                                 : kBoundCell);
            // The table takes ownership of the item and deletes the one it replaces, so a repeated
            // refresh does not pile up items.
            grid_->setItem(row, column, item);
        }
        // Brings the key into view, which matters after a key press chose a row that was scrolled
        // away.
        if (slot.chosen() && triggers[size_t(row)].code == slot.code)
            grid_->scrollToItem(grid_->item(row, 0));
    }
    showLines();
}

void KeySettingPage::SelectSlot(int code, bool shift, bool ctrl) {
    model_.SelectSlot(code, shift, ctrl);
    RefreshTriggerGrid();
}

void KeySettingPage::showLines() {
    // clear() and setCurrentRow() would otherwise emit currentRowChanged and run the handler that
    // selects a line in the model.
    const QSignalBlocker block(lines_);
    const int selected = model_.selectedLine();
    lines_->clear();
    for (const commands::KeyPageModel::Line& line : model_.lines()) lines_->addItem(line.text);
    lines_->setEnabled(model_.slot().chosen());
    command_->setEnabled(model_.slot().chosen());
    heading_->setText(model_.heading());
    if (selected >= 0) lines_->setCurrentRow(selected);
    // Called directly, because the blocked signal cannot trigger it.
    ShowLine();
}

void KeySettingPage::ShowLine() {
    const QSignalBlocker blockCommand(command_);
    const QSignalBlocker block1(value1_), block2(value2_), blockText(text2_);
    delete_->setEnabled(model_.canDelete());
    insert_->setEnabled(model_.slot().chosen());
    // Without a slot the combo box keeps its last row; showLines() has it disabled then.
    if (model_.slot().chosen()) command_->setCurrentIndex(model_.commandRow());
    const commands::KeyPageModel::Operands operands = model_.operands();
    operand1_->setVisible(operands.first);
    operand2_->setVisible(operands.second);
    // The model may supply a caption that fits the command; the generic title is the fallback.
    operand1_->setTitle(operands.caption1.isEmpty() ? QStringLiteral("Operand1")
                                                    : operands.caption1);
    operand2_->setTitle(operands.caption2.isEmpty() ? QStringLiteral("Operand2")
                                                    : operands.caption2);
    help1_->setText(operands.help1);
    help2_->setText(operands.help2);
    operand1_->setToolTip(operands.help1);
    operand2_->setToolTip(operands.help2);
    value1_->setText(QString::number(operands.value1));
    // The second operand is either a number or a text, so at most one of the two fields is shown.
    // Both are filled regardless.
    value2_->setVisible(operands.second && !operands.secondIsText);
    text2_->setVisible(operands.second && operands.secondIsText);
    value2_->setText(QString::number(operands.value2));
    text2_->setText(operands.text);
}

void KeySettingPage::cellClicked(int row, int column) {
    const std::span<const commands::TriggerName> triggers = commands::triggerNames();
    // A click on the key name gives up the current slot. The row check guards the index into the
    // triggers below.
    if (column == 0 || row < 0 || row >= int(triggers.size())) {
        SelectSlot(-1, false, false);
        return;
    }
    // Reverses the column formula of RefreshTriggerGrid(): column 2 is Shift, 3 is Ctrl, and 4
    // sets both.
    SelectSlot(triggers[size_t(row)].code, column == 2 || column == 4, column == 3 || column == 4);
}

void KeySettingPage::byKeypress() {
    KeyTypeDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A key without a trigger name has no row in the grid, so it is ignored and the current slot
    // stays selected.
    if (commands::triggerName(dialog.code()).isEmpty()) return;  // not a bindable trigger
    SelectSlot(dialog.code(), dialog.shift(), dialog.ctrl());
}

}  // namespace tesuvo::app
