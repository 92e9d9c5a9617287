#pragma once
// One setup program at a time on the machine: two installations side by side
// would overwrite each other's files and leave neither registered.
#include <windows.h>

namespace mx::wizard {

class TSingleInstance {
public:
    TSingleInstance();
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another copy was running first.
    bool First() const { return first_; }
    // Brings the window of the copy that runs to the front.
    static void ShowTheOther();

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

} // namespace mx::wizard
