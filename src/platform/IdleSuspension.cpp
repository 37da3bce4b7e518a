/*
 * Holds the single process-wide pair of suspension counts, created at the first call.
 */
#include "platform/IdleSuspension.h"

namespace tesuvo::platform {

IdleSuspension& IdleSuspension::process() {
    static IdleSuspension counts;
    return counts;
}

}  // namespace tesuvo::platform
