#pragma once
// Runs one mxunzip command on the extraction component.
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "mxunzip/CommandLine.h"

namespace mx::unzip {

// Exit statuses.
inline constexpr int kAllWell = 0;
inline constexpr int kSomeEntryFailed = 1;
inline constexpr int kArchiveUnreadable = 2;
inline constexpr int kRefusedAsBomb = 12; // entries overlap: unzip refuses such an archive with this
inline constexpr int kInterrupted = 80;   // as unzip says it

struct Console {
    std::ostream& out;
    std::ostream& err;
    // Asks the user; nothing when nobody can answer (no terminal).
    std::function<std::optional<std::string>(const std::string& prompt, bool secret)> ask;
    bool progressBar = false;
};

int RunUnzipCommand(const Options& options, Console& console);

} // namespace mx::unzip
