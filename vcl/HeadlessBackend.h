#pragma once
// The back end of tests: no window, but every message box and message pump is
// journalled, the folder dialog answers what the test planned, and a test can
// act from inside a pump (a key pressed while the installation runs).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Backend.h"

namespace mx::vcl {

class THeadlessBackend final : public TBackend {
public:
    THeadlessBackend() { SetBackend(this); }
    ~THeadlessBackend() override { SetBackend(nullptr); }

    void ControlChanged(TControl&, TChange) override {}
    void FocusControl(TWinControl& control) override { focused = &control; }
    void RunMessageLoop() override {}
    void ProcessMessages() override;
    void Terminated() override {}
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    // Journalled and answered with retryAnswers in turn, then Cancel.
    bool AskRetryCancel(const std::string& title, const std::string& text) override;
    std::optional<std::string> SelectFolder(const std::string& initialFolder) override;
    std::intptr_t MainWindowHandle() override { return 0; }

    TWinControl* focused = nullptr;
    // Runs inside each pump, while it is set.
    std::function<void()> onPump;
    int pumps = 0;
    // The folder dialog's answer and the folders it was opened in.
    std::optional<std::string> folderAnswer;
    std::vector<std::string> dialogStarts;
    std::vector<std::string> errorBoxes;
    std::vector<bool> retryAnswers;
};

} // namespace mx::vcl
