// What every back end's key handle does alike: it closes itself and moves.
#include <utility>

#include "platform/Registry.h"

namespace mx::platform {

RegKey::~RegKey() { Close(); }

RegKey::RegKey(RegKey&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

} // namespace mx::platform
