#pragma once
// The application object: its title, its main form, the message loop and the
// default report of an exception that leaves a handler.
#include <exception>
#include <string>

namespace mx::vcl {

class TForm;

class TApplication {
public:
    std::string Title;

    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Runs the message loop until the main form closes.
    void Run();
    // Lets pending messages be handled, so the window repaints and its handlers
    // run while a long piece of work goes on.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // A fresh start: no title, no main form, not terminated (for tests).
    void Reset() { *this = TApplication{}; }

    // The default report: a message box captioned with the title, with an error
    // icon and OK, showing the message with a full stop appended when its last
    // character sorts after ".".
    void ShowException(const std::exception& error);
    // Runs a handler the way the message loop does: whatever it raises ends in
    // the default report and goes no further.
    template <class F> void Guard(F&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowException(error);
        }
    }

private:
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

TApplication& Application();

// The text the default report shows for a message.
std::string ReportText(const std::string& message);

} // namespace mx::vcl
