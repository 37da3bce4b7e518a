#pragma once

#include "commands/CommandTarget.h"

namespace tesuvo::display {

class CTesuvoView;

// The view's side of the command executor: the state the conditions test and the operations the
// commands run. Commands of features that are not there yet are ignored here. GUI thread only.
class ViewCommandTarget : public commands::CommandTarget {
public:
    explicit ViewCommandTarget(CTesuvoView& view) : view_(view) {}

    bool condition(int id, const commands::ExecutionContext& context) override;
    void perform(int id, const commands::Operands& operands,
                 const commands::ExecutionContext& context) override;

private:
    bool effectFlag() const;
    void fit(int mode, bool preserve);

    CTesuvoView& view_;
};

}  // namespace tesuvo::display
