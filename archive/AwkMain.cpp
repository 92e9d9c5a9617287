/*
 * Keeps the shared cancel flag and lets the owner's message pump run, when one is set.
 */
#include "archive/AwkMain.h"

namespace mx::archive {

TAwkMain::TAwkMain() = default;
TAwkMain::~TAwkMain() = default;

void TAwkMain::RequestCancel(bool value) {
    CancelRequested = value;
    PumpMessages();
}

void TAwkMain::PumpMessages() const {
    if (ProcessMessages) ProcessMessages();
}

} // namespace mx::archive
