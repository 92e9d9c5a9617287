#pragma once
// How a run of the setup program ended, as its exit status (the README lists
// them for administrators), and the failure that carries one.
#include "platform/Exception.h"

namespace mx::setup {

enum TExitStatus : int {
    esInstalled = 0,      // installed (or nothing was asked of the program)
    esFailed = 1,         // the installation failed and what it did was undone
    esUsage = 2,          // the command line was not understood
    esArchive = 3,        // "data.res" is missing or damaged: nothing was changed
    esDiskFull = 4,       // not enough space on the installation's drive
    esFileInUse = 5,      // a file the installation replaces is open in another program
    esAlreadyRunning = 6, // another copy of the setup program is running
    esOptionsFailed = 7,  // installed, but the scheme or a shortcut could not be written
};

// A failure the wizard knows the cause of. Its message is the whole report.
class EInstallFailure : public Exception {
public:
    EInstallFailure(TExitStatus status, std::string message) : Exception(std::move(message)), status_(status) {}
    TExitStatus Status() const noexcept { return status_; }

private:
    TExitStatus status_;
};

// The user chose not to go on after being told why (a file in use): nothing
// more is reported.
class EInstallDeclined : public EInstallFailure {
public:
    explicit EInstallDeclined(TExitStatus status) : EInstallFailure(status, "") {}
};

} // namespace mx::setup
