/*
 * Turns the command list of one chosen slot into indented lines and applies edits to the line
 * selected in it. selected_ indexes both lines_ and the command list, and lines_ is one longer
 * because of its closing "(nop)" line. An edit copies the list, changes the copy and hands it to
 * store, which writes it to bindings_ and rebuilds the lines. SelectSlot has to choose a slot
 * first; until then the edits do nothing.
 */
#include "commands/KeyPageModel.h"

#include "commands/CommandTable.h"
#include "commands/Triggers.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace tesuvo::commands {

namespace {

constexpr int kBlockEnd = 9001;
constexpr int kBlockElse = 9002;
const QString kEmpty = QStringLiteral("----");

// The triggers whose names the page shows in the user's language: trigger code, text number.
constexpr std::pair<int, int> kTriggerTexts[] = {
    {2, 325},   {4, 326},   {155, 329}, {156, 330}, {5, 327},   {6, 328},   {159, 382}, {136, 383},
    {158, 384}, {138, 385}, {139, 386}, {137, 387}, {141, 388}, {142, 389}, {140, 390}, {151, 331},
    {152, 332}, {153, 333}, {154, 334}, {157, 335}, {37, 336},  {38, 337},  {39, 338},  {40, 339},
    {226, 340}, {96, 341},  {97, 342},  {98, 343},  {99, 344},  {100, 345}, {101, 346}, {102, 347},
    {103, 348}, {104, 349}, {105, 350}, {106, 351}, {107, 352}, {109, 353}, {110, 354}, {111, 355},
    {242, 488}, {244, 356}, {28, 489},  {29, 357}};

// Cuts at the first CR or LF, so "ab\r\ncd" gives "ab". The key file keeps a text operand on one
// quoted line, and a break inside it would be read back as a further line.
QString firstLine(const QString& text) {
    QString line = text.section(u'\r', 0, 0);
    return line.section(u'\n', 0, 0);
}

}  // namespace

QString KeyPageModel::triggerText(int code) {
    const QString english = triggerName(code);
    for (const auto& [trigger, text] : kTriggerTexts)
        if (trigger == code) return platform::translateString(text, english.toUtf8().constData());
    return english;
}

QStringList KeyPageModel::gridRow(int code) const {
    const QString name = triggerText(code);
    QStringList row{name.isEmpty() ? kEmpty : name};
    for (const auto& [shift, ctrl] : {std::pair{false, false}, std::pair{true, false},
                                      std::pair{false, true}, std::pair{true, true}}) {
        const QString summary = bindings_.Describe(code, shift, ctrl);
        row << (summary.isEmpty() ? kEmpty : summary);
    }
    return row;
}

// Needs a chosen slot: callers test chosen() or canDelete() first, since the code is -1 otherwise.
const CommandList& KeyPageModel::list() const {
    return bindings_.Slot(slot_.code, slot_.shift, slot_.ctrl);
}

void KeyPageModel::store(CommandList list) {
    bindings_.SetSlot(KeySettings::SlotIndex(slot_.code, slot_.shift, slot_.ctrl), std::move(list));
    rebuildLines();
}

// A code outside 0 to 255 counts as no slot. The selection is set after rebuildLines, whose clamp
// would otherwise keep the line number of the previous slot.
void KeyPageModel::SelectSlot(int code, bool shift, bool ctrl) {
    slot_ = code >= 0 && code <= 255 ? Slot{code, shift, ctrl} : Slot{};
    rebuildLines();
    selected_ = slot_.chosen() ? 0 : -1;
}

// An end or else steps back one level before its line is added, and a condition or else steps in
// after it. For if, A, else, B, end the indents are 0, 2, 0, 2, 0 spaces. A stray end stays at
// level 0.
void KeyPageModel::rebuildLines() {
    lines_.clear();
    if (!slot_.chosen()) return;
    int level = 0;
    for (const Command& command : list()) {
        const CommandDef* def = bindings_.Definition(command.id);
        QString name = def ? def->name : QStringLiteral("unknown");
        if (command.id == kBlockEnd || command.id == kBlockElse) level = std::max(0, level - 1);
        const bool condition = isCondition(command.id);
        // Position 4 is just behind "if (". The length test keeps the insertion within the name or
        // at its end.
        if (condition && operandInt(command.operands[0]).value_or(0) != 0 && name.size() > 3)
            name.insert(4, u'!');
        lines_.push_back({QString(level * 2, u' ') + name, command.id});
        if (condition || command.id == kBlockElse) ++level;
    }
    lines_.push_back({QStringLiteral("(nop)"), 0});
    // Keeps the selection on an existing line when the list has shrunk; the "(nop)" line
    // guarantees that there is one.
    selected_ = std::clamp(selected_, 0, int(lines_.size()) - 1);
}

QString KeyPageModel::heading() const {
    QString text = platform::loadStringOr(281, "Command list");
    if (!slot_.chosen()) return text;
    text += QStringLiteral(" (");
    if (slot_.ctrl) text += QStringLiteral("Ctrl + ");
    if (slot_.shift) text += QStringLiteral("Shift + ");
    return text + triggerText(slot_.code) + u')';
}

void KeyPageModel::selectLine(int line) {
    if (line >= 0 && line < int(lines_.size())) selected_ = line;
}

bool KeyPageModel::canDelete() const {
    return slot_.chosen() && selected_ >= 0 && selected_ < int(lines_.size()) - 1;
}

int KeyPageModel::commandRow() const {
    const std::span<const int> order = KeySettings::DialogOrder();
    const int id =
        selected_ >= 0 && selected_ < int(lines_.size()) ? lines_[size_t(selected_)].id : 0;
    const auto found = std::find(order.begin(), order.end(), id);
    // An identifier that the dialog order does not list, such as an unknown one from a key file,
    // shows the last row.
    return found == order.end() ? int(order.size()) - 1 : int(found - order.begin());
}

KeyPageModel::Operands KeyPageModel::operands() const {
    Operands view;
    if (!canDelete()) return view;
    const Command& command = list()[size_t(selected_)];
    const CommandDef* def = bindings_.Definition(command.id);
    const auto at = [](const QStringList& texts, int i) { return texts.value(i); };
    // The number alone decides which operands are shown: above 10000 the first, above 20000 both.
    // An identifier without a definition therefore still shows its values, with empty captions and
    // help.
    if (command.id > 10000) {
        view.first = true;
        view.caption1 = def ? at(def->captions, 0) : QString();
        view.help1 = def ? at(def->helps, 0) : QString();
        view.value1 = operandInt(command.operands[0]).value_or(0);
    }
    if (command.id > 20000) {
        view.second = true;
        view.secondIsText = takesText(command.id);
        view.caption2 = def ? at(def->captions, 1) : QString();
        view.help2 = def ? at(def->helps, 1) : QString();
        view.value2 = operandInt(command.operands[1]).value_or(0);
        if (const QString* text = operandText(command.operands[1])) view.text = *text;
    }
    return view;
}

void KeyPageModel::setOperand1(int value) {
    if (!canDelete() || list()[size_t(selected_)].id <= 10000) return;
    CommandList edited = list();
    edited[size_t(selected_)].operands[0] = int32_t(value);
    store(std::move(edited));
}

void KeyPageModel::setOperand2(int value) {
    if (!canDelete()) return;
    const int id = list()[size_t(selected_)].id;
    // Text commands are refused here and number commands in setOperandText, so an edit cannot put
    // the wrong kind of value into the second operand.
    if (id <= 20000 || takesText(id)) return;
    CommandList edited = list();
    edited[size_t(selected_)].operands[1] = int32_t(value);
    store(std::move(edited));
}

void KeyPageModel::setOperandText(const QString& text) {
    if (!canDelete()) return;
    const int id = list()[size_t(selected_)].id;
    if (id <= 20000 || !takesText(id)) return;
    CommandList edited = list();
    edited[size_t(selected_)].operands[1] = firstLine(text);
    store(std::move(edited));
}

void KeyPageModel::chooseCommand(int row) {
    const std::span<const int> order = KeySettings::DialogOrder();
    if (!slot_.chosen() || row < 0 || row >= int(order.size()) || selected_ < 0) return;
    const int id = order[size_t(row)];
    const bool removes = id == 0 || isHeading(id);
    CommandList edited;
    const CommandList& current = list();
    // Runs one step past the last command so that the "(nop)" line has a turn too. With three
    // commands and selected_ 3, the three are copied and the new one is appended at i = 3; with
    // selected_ 1 the second is replaced. When removing, that turn adds nothing.
    for (size_t i = 0; i <= current.size(); ++i) {
        if (int(i) != selected_) {
            if (i < current.size()) edited.push_back(current[i]);
            continue;
        }
        if (removes) continue;
        Command command;
        command.id = id;
        const std::vector<std::any>& defaults = bindings_.DefaultOperands(id);
        for (size_t k = 0; k < defaults.size() && k < 2; ++k) command.operands[k] = defaults[k];
        edited.push_back(command);
    }
    store(std::move(edited));
}

// The new command takes the index of the selected line, so the selection rests on it and the
// former command moves down one line.
void KeyPageModel::insertCommand() {
    if (!slot_.chosen()) return;
    CommandList edited = list();
    const size_t at = selected_ >= 0 ? std::min(size_t(selected_), edited.size()) : edited.size();
    edited.insert(edited.begin() + std::ptrdiff_t(at), Command{});
    store(std::move(edited));
}

void KeyPageModel::deleteCommand() {
    if (!canDelete()) return;
    CommandList edited = list();
    // canDelete has ruled out the "(nop)" line, so the index lies within the list. The selection
    // then falls on the line that followed.
    edited.erase(edited.begin() + selected_);
    store(std::move(edited));
}

// The copy outlives a change of slot, which lets a list be carried to another trigger. An empty
// list counts as copied too, and pasting it clears the slot.
void KeyPageModel::copy() {
    if (slot_.chosen()) clipboard_ = list();
}

bool KeyPageModel::pasteOverwrites() const {
    return slot_.chosen() && !list().empty();
}

// Replaces the whole list without asking; the caller consults pasteOverwrites beforehand. The
// clipboard keeps its list for further pastes.
void KeyPageModel::paste() {
    if (!slot_.chosen() || !clipboard_) return;
    store(*clipboard_);
    selected_ = 0;
}

}  // namespace tesuvo::commands
