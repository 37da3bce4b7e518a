#pragma once

#include "platform/HelpPage.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace tesuvo::tools {

struct ToolVerb {
    std::function<int(const QStringList&)> run;  // the arguments after the verb; the exit code
    platform::HelpEntry help;                    // help.name is the verb
};

// Every verb, in the order --help lists them.
const std::vector<ToolVerb>& toolVerbs();

// The whole help of tesuvoctl: its verbs, options and environment.
platform::HelpPage toolHelpPage();

}  // namespace tesuvo::tools
