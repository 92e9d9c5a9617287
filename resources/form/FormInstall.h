#pragma once
// The description of the setup wizard's window: every control, where it waits,
// how it looks and which handler each of its events is bound to.
#include <span>

#include "vcl/FormDescription.h"

namespace mx::resources {

std::span<const vcl::TControlDescription> FormInstallDescription();

} // namespace mx::resources
