/*
 * Runs command lists through ExecuteKeyCommands against a fake target and checks what reaches that
 * target. The helper run() binds a list to one slot, hands the target a table of condition answers
 * and returns the ids performed, so the expected ids alone show which branches were taken. Tests
 * that need the operands or the context call the executor directly and read the target's records.
 * The lock is process-wide state held by scope, so a test that takes it must release it before
 * expecting commands to run again. The closing test checks the small mode, sort and effect rules
 * without an executor.
 */
#include "commands/CommandExecutor.h"
#include "commands/LockCommand.h"
#include "commands/Triggers.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace tesuvo::commands {
namespace {

// Answers conditions from a table and records what was performed.
class FakeTarget : public CommandTarget {
public:
    std::map<int, bool> states;
    // The three records grow together in perform(), so the same index in each describes the same
    // call.
    std::vector<int> performed;
    std::vector<Operands> operands;
    std::vector<ExecutionContext> contexts;

    bool condition(int id, const ExecutionContext&) override {
        if (id >= number(CommandId::MouseLeftTop) && id <= number(CommandId::MouseRightBottom))
            ADD_FAILURE() << "the window quarters are the executor's own: " << id;
        // Indexing the map adds false for an id that is not listed, so a condition left out of a
        // test's table does not hold.
        return states[id];
    }
    void perform(int id, const Operands& given, const ExecutionContext& context) override {
        performed.push_back(id);
        operands.push_back(given);
        contexts.push_back(context);
    }
};

constexpr int kCode = 'X';
constexpr int kFull = 15005;  // isFullScreen
constexpr int kTwin = 15006;  // isTwinImageMode
// Plain command ids used as markers: the fake target only records them, so their real effect does
// not matter here.
constexpr int A = 1, B = 2, X = 3, Y = 4;

// The first operand of a condition is its reverse flag; 1 makes the block run when the condition
// does not hold.
Command cond(int id, int reverse = 0) {
    return makeCommand(id, reverse);
}
const Command kElse = makeCommand(number(CommandId::BlockElse));
const Command kEnd = makeCommand(number(CommandId::BlockEnd));

std::vector<int> run(const CommandList& list, const std::map<int, bool>& states,
                     ExecutionContext context = {}, bool alt = false) {
    KeySettings settings;
    // The slot is chosen by code and two modifiers, and the call below must pass the same three
    // values to find the list. Alt is not part of the index and goes to the executor alone.
    settings.SetSlot(KeySettings::SlotIndex(kCode, false, false), list);
    FakeTarget target;
    target.states = states;
    ExecuteKeyCommands(settings, kCode, false, false, alt, context, target);
    return target.performed;
}

TEST(Executor, RunsTheBranchesTheConditionsSelect) {
    using I = std::vector<int>;
    struct Case {
        const char* name;
        CommandList list;
        std::map<int, bool> states;
        I expected;
    };
    const CommandList ifElse = {cond(kFull), makeCommand(A), kElse, makeCommand(B), kEnd};
    const CommandList reversed = {cond(kFull, 1), makeCommand(A), kElse, makeCommand(B), kEnd};
    // The first end closes the inner block and the second the outer, so B runs in every case. With
    // the outer condition false, the inner else must not start running Y, even though the inner
    // condition is false too.
    const CommandList nested = {cond(kFull),    cond(kTwin), makeCommand(X), kElse,
                                makeCommand(Y), kEnd,        kEnd,           makeCommand(B)};
    // Neither block is closed, so both reach the end of the list and X needs both conditions, like
    // a logical and.
    const CommandList twoInARow = {cond(kFull), cond(kTwin), makeCommand(X)};
    const Case cases[] = {
        {"empty list", {}, {}, I{}},
        {"only nops and headings",
         {makeCommand(number(CommandId::Nop)), makeCommand(8501), makeCommand(8509)},
         {},
         I{}},
        {"if taken", ifElse, {{kFull, true}}, I{A}},
        {"else taken", ifElse, {{kFull, false}}, I{B}},
        {"reversed, condition holds", reversed, {{kFull, true}}, I{B}},
        {"reversed, condition fails", reversed, {{kFull, false}}, I{A}},
        {"nested, outer false", nested, {{kFull, false}, {kTwin, true}}, I{B}},
        {"nested, outer false, inner false", nested, {{kFull, false}, {kTwin, false}}, I{B}},
        {"nested, both true", nested, {{kFull, true}, {kTwin, true}}, I{X, B}},
        {"nested, inner false", nested, {{kFull, true}, {kTwin, false}}, I{Y, B}},
        {"else and end without condition",
         {kElse, makeCommand(A), kEnd, makeCommand(B)},
         {},
         I{A, B}},
        {"two conditions, both hold", twoInARow, {{kFull, true}, {kTwin, true}}, I{X}},
        {"two conditions, one fails", twoInARow, {{kFull, true}, {kTwin, false}}, I{}},
        {"open block covers the rest",
         {makeCommand(A), cond(kFull), makeCommand(X), makeCommand(Y)},
         {{kFull, false}},
         I{A}},
        {"extra block ends are ignored",
         {cond(kFull), makeCommand(A), kEnd, kEnd, kElse, makeCommand(B)},
         {{kFull, false}},
         I{B}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.list, c.states), c.expected) << c.name;
}

TEST(Executor, AnswersTheWindowQuartersFromTheContext) {
    struct Case {
        int x, y;
        int quarter;  // the only one of 15010 to 15013 that holds
    };
    // The centre is at 100,100, and a cursor exactly on it counts as left and top: x 100 is left
    // and 101 is right, y 100 is top and 101 is bottom.
    const Case cases[] = {
        {100, 50, number(CommandId::MouseLeftTop)},
        {100, 101, number(CommandId::MouseLeftBottom)},
        {101, 50, number(CommandId::MouseRightTop)},
        {150, 150, number(CommandId::MouseRightBottom)},
        {50, 100, number(CommandId::MouseLeftTop)},
    };
    for (const Case& c : cases) {
        CommandList list;
        // Builds one closed block per quarter, each performing its condition id less 15000, so
        // 15010 performs 10. Since all four blocks are in the list, a single performed id also
        // proves that the other three quarters did not hold.
        for (int id = number(CommandId::MouseLeftTop); id <= number(CommandId::MouseRightBottom);
             ++id)
            list.insert(list.end(), {cond(id), makeCommand(id - 15000), kEnd});
        ExecutionContext context;
        context.cursorX = c.x;
        context.cursorY = c.y;
        context.centreX = 100;
        context.centreY = 100;
        EXPECT_EQ(run(list, {}, context), std::vector<int>{c.quarter - 15000}) << c.x << "," << c.y;
    }
}

TEST(Executor, ReadsOperandsByCountAndFallsBackToDefaults) {
    struct Case {
        const char* name;
        Command command;
        int first, second;
        QString text;
    };
    // An operand that is missing or of the wrong kind takes the command's own default: 20012 given
    // just 3 yields 3 and 1, and 10014 given nothing yields 2. Command 1 takes no operands, so its
    // 5 and 6 arrive as 0 and 0.
    const Case cases[] = {
        {"two integers", makeCommand(20002, 300, 2), 300, 2, {}},
        {"integer and text", makeCommand(29001, 0, QStringLiteral("viewer $MF")), 0, 0,
         QStringLiteral("viewer $MF")},
        {"text where an integer belongs", Command{10003, {QStringLiteral("x"), {}}}, 1, 0, {}},
        {"missing second operand", Command{20012, {int32_t(3), {}}}, 3, 1, {}},
        {"missing mode", makeCommand(10014), 2, 0, {}},
        {"integer where the text belongs", makeCommand(29003, 1, 7), 1, 0, {}},
        {"no default at all", makeCommand(10500), 0, 0, {}},
        {"operands beyond the count are not read", makeCommand(1, 5, 6), 0, 0, {}},
    };
    for (const Case& c : cases) {
        KeySettings settings;
        settings.SetSlot(KeySettings::SlotIndex(kCode, false, false), {c.command});
        FakeTarget target;
        ExecuteKeyCommands(settings, kCode, false, false, false, {}, target);
        // Exactly one call must have been recorded before element 0 is read; an EXPECT would carry
        // on and index an empty vector.
        ASSERT_EQ(target.operands.size(), 1u) << c.name;
        EXPECT_EQ(target.operands[0].first, c.first) << c.name;
        EXPECT_EQ(target.operands[0].second, c.second) << c.name;
        EXPECT_EQ(target.operands[0].text, c.text) << c.name;
    }
    // A reverse operand of the wrong kind counts as 0 (not reversed).
    EXPECT_EQ(run({Command{kFull, {QStringLiteral("1"), {}}}, makeCommand(A)}, {{kFull, true}}),
              std::vector<int>{A});
}

TEST(Executor, TellsTheTargetWhichTriggerRan) {
    KeySettings settings;
    // The defaults bind the right click to command 1 and H with both modifiers to 23, which the
    // performed ids below rely on.
    settings.SetDefaults();
    FakeTarget target;
    ExecutionContext context;
    context.cursorX = 7;
    ExecuteKeyCommands(settings, kRightClick, false, false, false, context, target);
    ExecuteKeyCommands(settings, 'H', true, true, false, context, target);
    ASSERT_EQ(target.performed, (std::vector<int>{1, 23}));
    // The caller sets just cursorX; the executor fills in the trigger code and the mouse flag and
    // passes the cursor on unchanged.
    EXPECT_EQ(target.contexts[0].triggerCode, kRightClick);
    EXPECT_TRUE(target.contexts[0].mouseTrigger);
    EXPECT_EQ(target.contexts[0].cursorX, 7);
    EXPECT_EQ(target.contexts[1].triggerCode, 'H');
    EXPECT_FALSE(target.contexts[1].mouseTrigger);
}

TEST(Executor, AltAndLockCommandRunNothing) {
    const CommandList list = {makeCommand(A)};
    EXPECT_TRUE(run(list, {}, {}, /*alt=*/true).empty());
    {
        LockCommand outer;
        {
            LockCommand inner;
            EXPECT_TRUE(LockCommand::active());
        }
        // Locks nest: the end of the inner one must not release the outer one, so commands stay
        // blocked until the last lock is gone.
        EXPECT_TRUE(LockCommand::active());
        EXPECT_TRUE(run(list, {}).empty());
    }
    EXPECT_FALSE(LockCommand::active());
    // A single A shows that the lock is released and that the list blocked earlier was dropped,
    // not queued.
    EXPECT_EQ(run(list, {}), std::vector<int>{A});
}

TEST(Executor, ModeSortAndEffectRules) {
    struct Mode {
        int mode;
        bool on, toggles;
    };
    // Mode 0 toggles when the state is on and mode 1 when it is off, so they end at off and on
    // whatever the start; mode 2 toggles either way.
    for (const Mode& m : {Mode{0, true, true}, Mode{0, false, false}, Mode{1, false, true},
                          Mode{1, true, false}, Mode{2, true, true}, Mode{2, false, true}})
        EXPECT_EQ(modeToggles(m.mode, m.on), m.toggles) << m.mode << m.on;

    // Methods 2 and 3 trade places with 4 and 5, and the others map to themselves.
    const int sorted[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 2}, {5, 3}, {6, 6}, {7, 7}};
    for (const auto& [method, mapped] : sorted) EXPECT_EQ(mapSortMethod(method), mapped);

    struct Effect {
        int operand;
        bool flag, animates;
    };
    // Operand 0 follows the flag, while 1 animates with the flag off and 2 does not animate with
    // it on.
    for (const Effect& e : {Effect{0, true, true}, Effect{0, false, false}, Effect{1, false, true},
                            Effect{2, true, false}})
        EXPECT_EQ(effectAnimates(e.operand, e.flag), e.animates) << e.operand << e.flag;
}

}  // namespace
}  // namespace tesuvo::commands
