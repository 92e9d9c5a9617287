/*
 * Gives every caller the same SharedState, created on the first call.
 */
#include "archive/SharedState.h"

namespace mx::archive {

SharedState& Shared() {
    static SharedState state;
    return state;
}

} // namespace mx::archive
