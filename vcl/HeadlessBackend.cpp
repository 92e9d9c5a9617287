/*
 * The test back end counts and journals each message pump and each box, and it answers dialogs
 * from values the test has planned.
 */
#include "vcl/HeadlessBackend.h"

#include "platform/Journal.h"

namespace mx::vcl {

void THeadlessBackend::ProcessMessages() {
    ++pumps;
    platform::JournalAppend("pump");
    // This lets a test act from inside a pump, for example by pressing a key while work runs.
    if (onPump) onPump();
}

void THeadlessBackend::ShowErrorBox(const std::string& title, const std::string& text) {
    errorBoxes.push_back(text);
    platform::JournalAppend("message box " + title + ": " + text);
}

bool THeadlessBackend::AskRetryCancel(const std::string& title, const std::string& text) {
    platform::JournalAppend("retry box " + title + ": " + text);
    // Once the planned answers run out, every further box answers Cancel.
    if (retryAnswers.empty()) return false;
    const bool retry = retryAnswers.front();
    retryAnswers.erase(retryAnswers.begin());
    return retry;
}

std::optional<std::string> THeadlessBackend::SelectFolder(const std::string& initialFolder) {
    dialogStarts.push_back(initialFolder);
    // The same planned answer is given to every dialog. Only the start folders accumulate.
    return folderAnswer;
}

} // namespace mx::vcl
