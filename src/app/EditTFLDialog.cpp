/*
 * Edits a list of entries through a model: button clicks and control changes go into model_, and
 * the widgets are then redrawn from it. Rows of the list widget and entries of the model match by
 * index. fillList() rebuilds the rows and restores their selection, then hands over to
 * showState(), which sets the buttons and option controls. selectionChanged() carries the
 * selection the other way, from the widget into the model. The showing_ flag separates the two
 * directions, so that filling the widgets is not taken for user input.
 */
#include "app/EditTFLDialog.h"

#include "app/IdleWorkSuspension.h"
#include "filelist/FileList.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tesuvo::app {

using filelist::LibraryEditModel;

namespace {

// Maps the model's three-way answer to a check box state. Mixed becomes the partial mark, and
// anything other than On and Mixed falls to unchecked.
Qt::CheckState checkStateOf(LibraryEditModel::Tri tri) {
    switch (tri) {
        case LibraryEditModel::Tri::On:
            return Qt::Checked;
        case LibraryEditModel::Tri::Mixed:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
    }
}

QPushButton* button(const char* name, const QString& label, QWidget* parent) {
    auto* made = new QPushButton(label, parent);
    made->setObjectName(QString::fromLatin1(name));
    // Push buttons inside a QDialog are auto-default unless told otherwise, so Enter in the sound
    // field could press one of these instead of OK.
    made->setAutoDefault(false);
    return made;
}

}  // namespace

// The position in this list carries meaning: the effect number is the index minus one. "(Random)"
// at index 0 is effect -1, "(None)" at 1 is effect 0, and "Regenerate" at 12 is effect 11.
// Inserting or reordering a name shifts these numbers, and the range check in showState() must
// follow the length.
QStringList EditTFLDialog::effectNames() {
    return {QStringLiteral("(Random)"),
            QStringLiteral("(None)"),
            QStringLiteral("Simple blend"),
            QStringLiteral("Blend and zoom"),
            QStringLiteral("Blend and zoom and rotate"),
            QStringLiteral("Turn"),
            QStringLiteral("Scroll"),
            QStringLiteral("Book"),
            QStringLiteral("Blend and zoom X"),
            QStringLiteral("Turn XY"),
            QStringLiteral("Break"),
            QStringLiteral("Explode"),
            QStringLiteral("Regenerate")};
}

EditTFLDialog::EditTFLDialog(std::vector<filelist::FileListEntry> entries, QWidget* parent)
    : QDialog(parent), model_(std::move(entries)) {
    setWindowTitle(QStringLiteral("Edit library"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("entries"));
    // Several rows can be selected at once, which is why the option controls below must be able to
    // show a mixed value.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    add_ = button("add", QStringLiteral("Add"), this);
    delete_ = button("delete", QStringLiteral("Delete"), this);
    up_ = button("up", QStringLiteral("Up"), this);
    down_ = button("down", QStringLiteral("Down"), this);
    swap_ = button("swap", QStringLiteral("Swap"), this);

    auto* soundGroup = new QGroupBox(QStringLiteral("Sound effect for slideshow"), this);
    useSound_ = new QCheckBox(QStringLiteral("Use"), soundGroup);
    useSound_->setObjectName(QStringLiteral("useSound"));
    // The third state is needed to show selected entries that differ.
    useSound_->setTristate(true);
    sound_ = new QLineEdit(soundGroup);
    sound_->setObjectName(QStringLiteral("sound"));
    browse_ = button("browseSound", QStringLiteral("..."), soundGroup);
    auto* soundLayout = new QHBoxLayout(soundGroup);
    soundLayout->addWidget(useSound_);
    soundLayout->addWidget(sound_, 1);
    soundLayout->addWidget(browse_);

    auto* effectGroup = new QGroupBox(QStringLiteral("Effect for slideshow"), this);
    useEffect_ = new QCheckBox(QStringLiteral("Use"), effectGroup);
    useEffect_->setObjectName(QStringLiteral("useEffect"));
    useEffect_->setTristate(true);
    effect_ = new QComboBox(effectGroup);
    effect_->setObjectName(QStringLiteral("effect"));
    effect_->addItems(effectNames());
    auto* effectLayout = new QHBoxLayout(effectGroup);
    effectLayout->addWidget(useEffect_);
    effectLayout->addWidget(effect_, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add_, delete_, up_, down_, swap_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* okCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(soundGroup, 1, 0, 1, 2);
    grid->addWidget(effectGroup, 2, 0, 1, 2);
    grid->addWidget(okCancel, 3, 0, 1, 2);
    resize(560, 420);

    // Both ways only close the dialog with a result. The edits are already in model_ by then, so
    // the caller has to look at the result before using takeEntries().
    connect(okCancel, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(okCancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, &EditTFLDialog::selectionChanged);
    connect(add_, &QPushButton::clicked, this, &EditTFLDialog::addImage);
    // The list buttons change the model, then the list shows it again.
    for (const auto& [button, change] :
         {std::pair{delete_, &LibraryEditModel::deleteSelected},
          std::pair{up_, &LibraryEditModel::moveUp}, std::pair{down_, &LibraryEditModel::moveDown},
          std::pair{swap_, &LibraryEditModel::swap}})
        connect(button, &QPushButton::clicked, this, [this, change = change] {
            (model_.*change)();
            // Rows are rebuilt rather than patched, because these operations can change the number
            // and order of entries. The selection comes back from the model.
            fillList();
        });
    connect(browse_, &QPushButton::clicked, this, &EditTFLDialog::browseSound);
    // Each control writes its own value into the selected entries, and nothing else.
    connect(useSound_, &QCheckBox::clicked, this, [this] {
        if (showing_) return;
        // A click on a mixed box sets it; the third state is only ever shown.
        const bool on = useSound_->checkState() != Qt::Unchecked;
        // Qt steps a tristate box from unchecked to partial to checked. A click on an unchecked
        // box therefore arrives here as partial and counts as on, a click on a mixed box arrives
        // as checked, and only a click on a checked box gives off. showState() then replaces the
        // passing partial mark with the model's value.
        model_.setUseSound(on);
        showState();
    });
    // textEdited comes from typing only, not from setText(), so code that sets the field must
    // inform the model itself, as browseSound() does.
    connect(sound_, &QLineEdit::textEdited, this, [this](const QString& value) {
        if (!showing_) model_.setSound(value);
    });
    connect(useEffect_, &QCheckBox::clicked, this, [this] {
        if (showing_) return;
        model_.setUseEffect(useEffect_->checkState() != Qt::Unchecked);
        showState();
    });
    // The index minus one is the effect number: choosing "Turn" at index 5 stores effect 4.
    connect(effect_, &QComboBox::activated, this, [this](int index) {
        if (!showing_) model_.setEffect(index - 1);
    });
    fillList();
}

void EditTFLDialog::fillList() {
    // Clearing the list and selecting rows emit itemSelectionChanged. Without the flag, the first
    // restored row would make selectionChanged() write a half-restored selection into the model,
    // and the remaining selected rows would be lost.
    showing_ = true;
    list_->clear();
    for (const filelist::FileListEntry& entry : model_.entries())
        list_->addItem(entry.displayPath());
    for (int row = 0; row < model_.count(); ++row)
        if (model_.isSelected(row)) list_->item(row)->setSelected(true);
    // Lowered before showState(), which raises and lowers the flag itself.
    showing_ = false;
    showState();
}

void EditTFLDialog::selectionChanged() {
    if (showing_) return;
    // Copies the state of every row, not just the changed ones, so the model's selection equals
    // the widget's afterwards.
    for (int row = 0; row < list_->count(); ++row)
        model_.setSelected(row, list_->item(row)->isSelected());
    showState();
}

void EditTFLDialog::showState() {
    // The flag is a plain bool, not a counter: showState() leaves it false, so a caller that still
    // needs it raised must not call this in between.
    showing_ = true;
    const bool any = !model_.selectedRows().empty();
    delete_->setEnabled(any);
    up_->setEnabled(model_.canMoveUp());
    down_->setEnabled(model_.canMoveDown());
    swap_->setEnabled(model_.canSwap());
    for (QWidget* control : {static_cast<QWidget*>(useSound_), static_cast<QWidget*>(sound_),
                             static_cast<QWidget*>(browse_), static_cast<QWidget*>(useEffect_),
                             static_cast<QWidget*>(effect_)})
        control->setEnabled(any);
    useSound_->setCheckState(checkStateOf(model_.useSound()));
    useEffect_->setCheckState(checkStateOf(model_.useEffect()));
    // When the model has no single value to give, the field is shown empty. The model itself is
    // not changed by this.
    sound_->setText(model_.sound().value_or(QString()));
    const std::optional<int> effect = model_.effect();
    // Effects -1 to 11 map to rows 0 to 12. No value, or a number outside that range, gives -1,
    // which leaves the combo box without a current row.
    effect_->setCurrentIndex(effect && *effect >= -1 && *effect <= 11 ? *effect + 1 : -1);
    showing_ = false;
}

void EditTFLDialog::addImage() {
    // Lives until the function returns, so it covers the file dialog and the message box below.
    const IdleWorkSuspension holdIdleWork;
    const QString path =
        QFileDialog::getOpenFileName(this, platform::loadStringOr(136, "Image to add"), QString(),
                                     QStringLiteral("All Files (*)"));
    // A cancelled file dialog returns an empty path.
    if (path.isEmpty()) return;
    // A refused entry leaves the model as it was, so the list is only refilled after a successful
    // add.
    if (!model_.add(filelist::fileEntryOf(QFileInfo(path)))) {
        QMessageBox::information(this, QStringLiteral("Tesuvo"),
                                 platform::loadStringOr(137, "This file is already in the list."));
        return;
    }
    fillList();
}

void EditTFLDialog::browseSound() {
    const IdleWorkSuspension holdIdleWork;
    const QString path =
        QFileDialog::getOpenFileName(this, platform::loadStringOr(138, "Sound effect file"),
                                     sound_->text(), QStringLiteral("Wave Files (*.wav)"));
    if (path.isEmpty()) return;
    sound_->setText(path);
    // setText() does not emit textEdited, so the model has to be given the path here.
    model_.setSound(path);
}

}  // namespace tesuvo::app
