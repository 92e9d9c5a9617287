#pragma once
// Runs one mxunzip command on the extraction component: each archive the
// command line names, in turn, through the command line's own selection.
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "mxunzip/CommandLine.h"
#include "mxunzip/ExitStatus.h"

namespace mx::unzip {

struct Console {
    std::ostream& out;
    std::ostream& err;
    // Asks the user; nothing when nobody can answer (no terminal).
    std::function<std::optional<std::string>(const std::string& prompt, bool secret)> ask;
    bool progressBar = false;
};

// The exit status, as unzip documents its own (ExitStatus.h).
int RunUnzipCommand(const Options& options, Console& console);

} // namespace mx::unzip
