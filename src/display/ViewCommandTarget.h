#pragma once

#include "commands/CommandTable.h"
#include "commands/CommandTarget.h"

#include <vector>

namespace tesuvo::display {

class ImageView;

// The view's side of the command executor: the state the conditions test and the operations the
// commands run. Commands of features that are not there yet are ignored here; the command table
// names the feature each of them waits for. GUI thread only.
class ViewCommandTarget : public commands::CommandTarget {
public:
    explicit ViewCommandTarget(ImageView& view) : view_(view) {}

    bool condition(int id, const commands::ExecutionContext& context) override;
    void perform(int id, const commands::Operands& operands,
                 const commands::ExecutionContext& context) override;

    // The commands perform() runs and the conditions condition() answers, read from the same
    // tables they dispatch through.
    static std::vector<commands::CommandId> performedCommands();
    static std::vector<commands::CommandId> answeredConditions();

private:
    ImageView& view_;
};

}  // namespace tesuvo::display
