#pragma once
// Files written under a temporary name until they are whole. Should the
// process be interrupted (Ctrl-C, a request to terminate) before such a file
// is put in place, the handler removes it, so an interrupted run leaves no
// cut file behind. Each thread that writes holds one slot; the handler reads
// the slots without taking a lock, as a signal handler must.
#include <string>

namespace mx::platform {

class RemovalSlot {
public:
    // Takes a free slot; with none left, holding does nothing.
    RemovalSlot();
    ~RemovalSlot();
    RemovalSlot(const RemovalSlot&) = delete;
    RemovalSlot& operator=(const RemovalSlot&) = delete;

    // The file at path is removed if the process is interrupted.
    void Hold(const std::string& path);
    // Nothing is: the file was put in place or removed.
    void Let();

private:
    int index_ = -1;
};

// From now on an interrupt removes every held file and ends the process with
// exitStatus.
void RemoveHeldFilesOnInterrupt(int exitStatus);

namespace interrupts {
// What the back ends provide: the name the system removes a file by, and
// the removal itself, safe inside a signal handler.
std::string RemovalName(const std::string& path);
void RemoveNow(const char* removalName);
// Removes every held file; called by the back end's handler.
void RemoveHeldFiles();
} // namespace interrupts

} // namespace mx::platform
