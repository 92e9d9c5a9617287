/*
 * On SIGINT, SIGTERM or SIGHUP the handler removes held files and ends the process. The exit
 * status is the one given to RemoveHeldFilesOnInterrupt, or 1 before that is called.
 */
#include "platform/Interrupts.h"

#include <csignal>
#include <unistd.h>

#include "platform/HostPaths.h"

namespace mx::platform {

namespace {

volatile std::sig_atomic_t gExitStatus = 1;

extern "C" void OnInterrupt(int) {
    interrupts::RemoveHeldFiles();
    // _exit skips atexit handlers and stream flushing.
    _exit(gExitStatus);
}

} // namespace

std::string interrupts::RemovalName(const std::string& path) { return ToHostPath(path); }

// The unlink result is ignored.
void interrupts::RemoveNow(const char* removalName) { unlink(removalName); }

void RemoveHeldFilesOnInterrupt(int exitStatus) {
    gExitStatus = exitStatus;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace mx::platform
