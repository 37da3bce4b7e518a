/*
 * Counts live locks in one shared integer, so nested locks may end in any order.
 */
#include "commands/LockCommand.h"

namespace tesuvo::commands {

namespace {

int lockCount = 0;

}  // namespace

LockCommand::LockCommand() {
    ++lockCount;
}

LockCommand::~LockCommand() {
    --lockCount;
}

bool LockCommand::active() {
    return lockCount > 0;
}

}  // namespace tesuvo::commands
