#pragma once
// Names as mxunzip's main() sets them, while a test runs: found as spelled
// (case-sensitive on Linux) and as the host allows them (platform::UseHostNames).
// The component's own tests keep the default: Windows' names, modelled on
// Linux as under Wine.
#include "platform/HostPaths.h"

namespace mx::test {

struct ProgramNames {
    ProgramNames() {
        platform::SetCaseSensitiveNames(true);
        platform::UseHostNames(true);
    }
    ~ProgramNames() {
        platform::UseHostNames(false);
        platform::SetCaseSensitiveNames(false);
    }
    ProgramNames(const ProgramNames&) = delete;
    ProgramNames& operator=(const ProgramNames&) = delete;
};

} // namespace mx::test
