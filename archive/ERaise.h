#pragma once
#include "platform/Exception.h"

namespace mx::archive {

// The component's own exception: it carries only its message text.
class E_RAISE : public mx::Exception {
public:
    using mx::Exception::Exception;
};

} // namespace mx::archive
