#pragma once
// An owner that records every event of a run, in order, as short text lines,
// so tests compare journals: "activate", "begin a.txt 1", "end a.txt pass",
// "error 25151 a.txt", "progress 50", "password a.txt", "exists a.txt",
// "elapsed", "deactivate".
#include <functional>
#include <string>
#include <vector>

#include "archive/UnZIP.h"

namespace mx::test {

struct RecordingOwner {
    std::vector<std::string> journal;
    bool recordProgress = false;
    bool recordElapsed = false;
    // Answers; unset means "accept" / "extract".
    std::function<bool(const std::string& fn)> acceptExisting;
    std::function<bool(const std::string& fn)> beginEntry;
    // Passwords to hand out in turn; when they run out, TryAgain is set false.
    std::vector<std::string> passwordAnswers;
    bool assignPasswordHandler = false;

    // Assigns the handlers to the component; paths in the journal are cut to
    // what follows base (the extraction folder) so journals stay readable.
    void Attach(archive::TUnZIP& z, const std::string& base);
};

} // namespace mx::test
