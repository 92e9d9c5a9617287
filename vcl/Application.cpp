/*
 * Holds the single application object, runs its loop and reports exceptions through whatever back
 * end is installed.
 */
#include "vcl/Application.h"

#include "vcl/Backend.h"
#include "vcl/Form.h"

namespace mx::vcl {

// Created on first call and shared by every caller.
TApplication& Application() {
    static TApplication application;
    return application;
}

void TApplication::Run() {
    // Once terminated, Run neither shows the main form nor enters the loop.
    if (terminated_) return;
    if (mainForm_) mainForm_->Show();
    Backend().RunMessageLoop();
}

void TApplication::ProcessMessages() { Backend().ProcessMessages(); }

void TApplication::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    Backend().Terminated();
}

void TApplication::ShowException(const std::exception& error) {
    Backend().ShowErrorBox(Title, ReportText(error.what()));
}

std::string ReportText(const std::string& message) {
    std::string text = message;
    // Compares as unsigned bytes: "Disk full" becomes "Disk full.", "Done." and "Error!" stay as
    // they are, and empty stays empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

} // namespace mx::vcl
