/*
 * Searches the view's file list while the user types and moves the list cursor to the match. Text
 * changes and option clicks search from the first row, and the arrow keys step from the cursor;
 * all of them end in search(), which reads the check boxes anew each time. The options come from
 * the settings store at construction and go back to it at destruction.
 */
#include "app/SearchDialog.h"

#include "filelist/IncrementalSearch.h"
#include "platform/MigemoLibrary.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace tesuvo::app {

using platform::NumberSetting;

void SearchEdit::keyPressEvent(QKeyEvent* event) {
    // Up and Down are consumed here and become search steps; other keys edit the text as usual.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        emit stepRequested(event->key() == Qt::Key_Down,
                           event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

SearchDialog::SearchDialog(display::ImageView& view, platform::SettingsStore& store,
                           QWidget* parent)
    : QDialog(parent), view_(view), store_(store) {
    setWindowTitle(QStringLiteral("Incremental Search"));
    pattern_ = new SearchEdit(this);
    pattern_->setObjectName(QStringLiteral("pattern"));
    regex_ = new QCheckBox(QStringLiteral("Regular expression"), this);
    regex_->setObjectName(QStringLiteral("regex"));
    ignoreCase_ = new QCheckBox(QStringLiteral("Ignore case"), this);
    ignoreCase_->setObjectName(QStringLiteral("ignoreCase"));
    migemo_ = new QCheckBox(QStringLiteral("Use C/Migemo"), this);
    migemo_->setObjectName(QStringLiteral("migemo"));
    usage_ = new QLabel(this);
    usage_->setObjectName(QStringLiteral("usage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pattern_);
    layout->addWidget(regex_);
    layout->addWidget(ignoreCase_);
    layout->addWidget(migemo_);
    layout->addWidget(usage_);

    regex_->setChecked(store_.readFlag(NumberSetting::Regex));
    ignoreCase_->setChecked(store_.readFlag(NumberSetting::IgnoreCase));
    migemo_->setChecked(store_.readFlag(NumberSetting::Migemo));
    migemoAvailable_ = platform::MigemoLibrary::process().IsAvailable();
    // Migemo applies to plain patterns only, so the box is greyed out in regular expression mode
    // but keeps its check mark.
    migemo_->setEnabled(migemoAvailable_ && !regex_->isChecked());
    updateUsage();

    connect(pattern_, &QLineEdit::textChanged, this, [this] { search(0, true); });
    connect(pattern_, &SearchEdit::stepRequested, this, &SearchDialog::step);
    // clicked comes from the user's action and not from setChecked(), so setting a box in code
    // starts no search.
    for (QCheckBox* box : {regex_, ignoreCase_, migemo_})
        connect(box, &QCheckBox::clicked, this, &SearchDialog::optionsChanged);
}

SearchDialog::~SearchDialog() {
    // The check boxes still exist here: child widgets are deleted later, by the base class
    // destructor.
    store_.write(NumberSetting::Regex, regex_->isChecked());
    store_.write(NumberSetting::IgnoreCase, ignoreCase_->isChecked());
    store_.write(NumberSetting::Migemo, migemo_->isChecked());
}

void SearchDialog::placeBesideFileList() {
    // Wide enough for its title beside the window manager's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle() + QStringLiteral(" — Tesuvo")) +
                    120);
    adjustSize();
    const display::PanelRect& box = view_.panels().fileListRect;
    // The panel rectangle is in device pixels while mapToGlobal() takes logical ones: at ratio 2 a
    // right edge of 600 gives x = 300 + 8 = 308.
    const qreal ratio = view_.devicePixelRatioF();
    // Right of the list, level with its top: the list stays in sight while it is searched.
    const QPoint beside =
        view_.mapToGlobal(QPoint(int(box.right / ratio) + 8, int(box.top / ratio)));
    const QScreen* screen = QGuiApplication::screenAt(beside);
    if (!screen) screen = view_.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect place(beside, frameGeometry().size());
    // No room on the right: below the list instead; then inside the screen in any case.
    if (place.right() > available.right())
        place.moveTopLeft(
            view_.mapToGlobal(QPoint(int(box.left / ratio), int(box.bottom / ratio))));
    // std::clamp needs its upper bound not below the lower one, which std::max ensures for a
    // dialog wider than the screen: with left 0, right 1919 and width 2000 the bound is 0, not
    // -81, and the dialog starts at the left edge.
    place.moveLeft(std::clamp(place.left(), available.left(),
                              std::max(available.left(), available.right() - place.width())));
    place.moveTop(std::clamp(place.top(), available.top(),
                             std::max(available.top(), available.bottom() - place.height())));
    move(place.topLeft());
}

void SearchDialog::updateUsage() {
    usage_->setText(platform::loadString(285) + u'\n' +
                    platform::loadString(regex_->isChecked() ? 286 : 287));
}

void SearchDialog::optionsChanged() {
    migemo_->setEnabled(migemoAvailable_ && !regex_->isChecked());
    updateUsage();
    // The click took the focus; giving it back lets typing and the arrow keys go on at once.
    pattern_->setFocus();
    search(0, true);
}

void SearchDialog::search(int start, bool forward) {
    filelist::SearchOptions options;
    options.wildcard = !regex_->isChecked();
    options.ignoreCase = ignoreCase_->isChecked();
    // A greyed box may still be checked, so both states count.
    options.useMigemo = migemo_->isEnabled() && migemo_->isChecked();
    const QString pattern = pattern_->text();
    std::optional<int> found;
    {
        filelist::Document& document = view_.document();
        // Held while the list is read and searched, and released at the end of this block, before
        // the view is called.
        const std::lock_guard list(document.listLock());
        const filelist::FileList* current = document.list();
        // Steps past either end arrive here as an out-of-range start: Down on the last of 10 rows
        // gives 10, nothing is searched and the cursor stays, without wrapping round.
        if (current && start >= 0 && start < current->count() && !pattern.isEmpty())
            found = filelist::SearchList(*current, pattern, options, start, forward);
    }
    // The cursor keeps its row on the page, as far as the list allows.
    if (found)
        view_.SetFileListCursor(*found, true);
    else
        view_.Invalidate();
}

void SearchDialog::step(bool down, bool control) {
    // The lock is dropped again before search() takes it, so the count may be outdated by then;
    // search() checks the start against the list once more. No list gives 0.
    const int count = [this] {
        filelist::Document& document = view_.document();
        const std::lock_guard list(document.listLock());
        return document.list() ? document.list()->count() : 0;
    }();
    // A plain step leaves out the current row: from row 4, Down searches forward from 5 and Up
    // backward from 3. With Ctrl the search runs inward from an end, so Ctrl+Down finds the last
    // match and Ctrl+Up the first.
    const int cursor = view_.fileListCursor();
    if (down)
        control ? search(count - 1, false) : search(cursor + 1, true);
    else
        control ? search(0, true) : search(cursor - 1, false);
}

}  // namespace tesuvo::app
