// Every command of the catalogue is either run by the view or marked in the command table with
// the feature it waits for; the list of waiting commands only shrinks as features arrive.
#include "commands/CommandExecutor.h"
#include "commands/CommandTable.h"
#include "display/ViewCommandTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tesuvo::display {
namespace {

using commands::CatalogueEntry;
using commands::CommandId;
using commands::EntryKind;
using commands::Feature;

bool contains(const std::vector<CommandId>& ids, CommandId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A condition may be answered in either of two places, by the executor itself or by the view's
// target; a command counts only if the target performs it.
bool handled(const CatalogueEntry& entry) {
    if (entry.kind == EntryKind::Condition)
        return commands::executorAnswers(commands::number(entry.id)) ||
               contains(ViewCommandTarget::answeredConditions(), entry.id);
    return contains(ViewCommandTarget::performedCommands(), entry.id);
}

// Checks both directions: an entry that is handled must be marked Ready, and one that is not must
// name a feature. Making a command work therefore means changing its mark in the table in the same
// step.
TEST(CommandCoverage, EveryCommandIsRunOrWaitsForANamedFeature) {
    // Used only for the printed summary: the map sorts by feature name, and the ids keep catalogue
    // order.
    std::map<std::string, std::vector<int>> waiting;
    for (const CatalogueEntry& entry : commands::kCatalogue) {
        // Controls and headings are exempt from both checks.
        if (entry.kind == EntryKind::Control || entry.kind == EntryKind::Heading) continue;
        const int id = commands::number(entry.id);
        if (handled(entry)) {
            EXPECT_TRUE(entry.waits == Feature::Ready)
                << id << " runs now but is still marked as waiting for "
                << commands::featureName(entry.waits);
        } else {
            EXPECT_TRUE(entry.waits != Feature::Ready)
                << id << " is neither run by the view nor marked with the feature it waits for\n";
            waiting[commands::featureName(entry.waits)].push_back(id);
        }
    }
    for (const auto& [feature, ids] : waiting) {
        std::string line = "waiting for ";
        line.append(feature).append(":");
        for (int id : ids) line.append(" ").append(std::to_string(id));
        std::printf("%s\n", line.c_str());
    }
}

TEST(CommandCoverage, TheViewRunsOnlyCatalogueCommandsOnce) {
    for (const std::vector<CommandId>& ids :
         {ViewCommandTarget::performedCommands(), ViewCommandTarget::answeredConditions()}) {
        for (CommandId id : ids) {
            const CatalogueEntry* entry = commands::catalogueEntry(commands::number(id));
            // Has to be an ASSERT, because the next lines dereference the entry.
            ASSERT_NE(entry, nullptr) << commands::number(id);
            EXPECT_TRUE(entry->kind == EntryKind::Command || entry->kind == EntryKind::Condition);
            // Counts over the whole list, so a duplicated id is reported at each of its
            // occurrences.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << commands::number(id);
        }
    }
    // The loop above accepts either kind; these two tie each list to its own. They can dereference
    // unchecked because an id outside the catalogue has already ended the test.
    for (CommandId id : ViewCommandTarget::performedCommands())
        EXPECT_EQ(commands::catalogueEntry(commands::number(id))->kind, EntryKind::Command);
    for (CommandId id : ViewCommandTarget::answeredConditions())
        EXPECT_EQ(commands::catalogueEntry(commands::number(id))->kind, EntryKind::Condition);
}

}  // namespace
}  // namespace tesuvo::display
