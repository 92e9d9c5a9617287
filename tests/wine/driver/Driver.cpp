/*
 * Reads a script of steps from the file named by MX_DRIVE_SCRIPT and plays it on the install form
 * from a thread timer, one step per tick. StartDriver builds the single TDriver in gDriver, wraps
 * the component's progress handler to log every value, and starts the timer; StopDriver kills the
 * timer, logs the last stage and destroys the driver. Each tick logs stage changes and newly seen
 * boxes, then runs the current step. A step ends Done (advance), Pending (run again next tick) or
 * Failed (log and close the main window). Waiting steps share deadline_, which stays 0 until the
 * step first runs.
 */
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/win32/Win32Backend.h"

#include "Driver.h"

namespace mx::e2e {
namespace {

// Period of the driver's timer and of the retry-box watcher, so a wait ends on the first tick
// after its deadline.
constexpr UINT kTickMs = 50;
// How long answer-box waits when its step gives no timeout.
constexpr DWORD kDefaultBoxWaitMs = 10000;

// Empty when the variable is unset, empty or too long for the buffer (the call then returns the
// size it needs, which is at least sizeof text); StartDriver takes an empty script name as "no
// driver".
std::string Env(const char* name) {
    char text[2048];
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length == 0 || length >= sizeof text ? std::string() : std::string(text, length);
}

// Text longer than the buffer is cut; a failed call gives an empty string.
std::string WindowText(HWND window) {
    char text[1024];
    const int length = GetWindowTextA(window, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string ClassOf(HWND window) {
    char name[64];
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Captions with line breaks would break the log's one-line-per-fact form.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Names used in LogState's lines; a kind the switch does not list logs as "?".
const char* KindName(vcl::TControlKind kind) {
    switch (kind) {
    case vcl::TControlKind::Form: return "form";
    case vcl::TControlKind::Panel: return "panel";
    case vcl::TControlKind::Label: return "label";
    case vcl::TControlKind::RxLabel: return "rxlabel";
    case vcl::TControlKind::Image: return "image";
    case vcl::TControlKind::Bevel: return "bevel";
    case vcl::TControlKind::CheckBox: return "checkbox";
    case vcl::TControlKind::Gauge: return "gauge";
    case vcl::TControlKind::SpeedButton: return "button";
    case vcl::TControlKind::DirectoryEdit: return "diredit";
    }
    return "?";
}

// A message box of this program on show: a dialog of our thread captioned with
// the application's title.
BOOL CALLBACK MatchBox(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<HWND*>(data);
    // Returning FALSE stops the enumeration, so with several matching boxes up only the first one
    // enumerated is reported.
    if (IsWindowVisible(window) && ClassOf(window) == "#32770" && WindowText(window) == vcl::Application().Title) {
        *found = window;
        return FALSE;
    }
    return TRUE;
}

// Null when no such box is on show; only the calling thread's windows are searched, which is the
// wizard's, since the timer runs on it.
HWND FindBox() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Joins the non-empty Static children with " | " in enumeration order; TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM data) {
    auto& out = *reinterpret_cast<std::string*>(data);
    if (ClassOf(child) != "Static") return TRUE;
    const std::string part = WindowText(child);
    if (part.empty()) return TRUE;
    if (!out.empty()) out += " | ";
    out += part;
    return TRUE;
}

// The box's message: the text of its static children (the icon has none).
std::string BoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
    return OneLine(text);
}

BOOL CALLBACK FindIconControl(HWND child, LPARAM data) {
    // SS_TYPEMASK isolates the static's type, so only an icon static matches; the first one found
    // ends the search.
    if (ClassOf(child) != "Static" || (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    *reinterpret_cast<HWND*>(data) = child;
    return FALSE;
}

// Which of the system's box icons a message box shows.
std::string IconOf(HWND box) {
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    if (!control) return "none";
    // The shown handle is compared with the handle LoadIconA gives for each system icon; a handle
    // equal to none of them is logged as "other".
    const auto shown = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    const struct {
        LPCSTR id;
        const char* name;
    } icons[] = {
        {IDI_ERROR, "error"}, {IDI_WARNING, "warning"}, {IDI_INFORMATION, "information"}, {IDI_QUESTION, "question"}};
    for (const auto& icon : icons)
        if (shown == LoadIconA(nullptr, icon.id)) return icon.name;
    return "other";
}

// Unlike MatchBox it ignores the caption, so a box titled by someone else counts too.
BOOL CALLBACK MatchAnyBox(HWND window, LPARAM data) {
    if (IsWindowVisible(window) && ClassOf(window) == "#32770") {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// While the drive question is up: logs its caption and icon, then cancels it.
// It has a timer of its own because the driver's step is waiting in the box.
void CALLBACK AnswerRetryBox(HWND, UINT, UINT_PTR timer, DWORD);

// Alt, when asked for, wraps the key's down and up events; all events go in one SendInput call so
// they arrive as one sequence. Scan codes are filled in from the virtual keys.
void SendKey(WORD key, bool alt) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (alt) add(VK_MENU, false);
    add(key, false);
    add(key, true);
    if (alt) add(VK_MENU, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// RETURN, ESCAPE, TAB, SPACE or one letter or digit; 0 when unknown.
WORD KeyCode(const std::string& name) {
    if (name == "RETURN") return VK_RETURN;
    if (name == "ESCAPE") return VK_ESCAPE;
    if (name == "TAB") return VK_TAB;
    if (name == "SPACE") return VK_SPACE;
    // Virtual-key codes of letters and digits equal their upper-case characters, so "n" becomes
    // 'N'.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
    return 0;
}

// One script line: its number for error messages, its first word as verb and everything after the
// first space as rest.
struct TStep {
    int line = 0;
    std::string verb;
    std::string rest;
};

enum class TOutcome { Done, Pending, Failed };

class TDriver {
public:
    // The log is truncated on opening; if it cannot be opened log_ stays null and Log does
    // nothing.
    TDriver(vcl::TWin32Backend& backend, setup::TFormInstall& form, std::vector<TStep> steps,
            const std::string& logPath, std::string shotDir)
        : backend_(backend), form_(form), steps_(std::move(steps)), shotDir_(std::move(shotDir)),
          log_(std::fopen(logPath.c_str(), "wb")), start_(GetTickCount()) {}
    ~TDriver() {
        if (log_) std::fclose(log_);
    }
    TDriver(const TDriver&) = delete;
    TDriver& operator=(const TDriver&) = delete;

    void Log(const std::string& line) {
        if (!log_) return;
        std::fprintf(log_, "%s\n", line.c_str());
        // Flushed line by line so the log is complete whatever way the process ends.
        std::fflush(log_);
    }

    void Tick();
    void Stop() { Log("exit stage " + std::to_string(form_.WizardStage)); }

private:
    TOutcome Run(const TStep& step);
    TOutcome Fail(const std::string& why) {
        Log("error: " + why);
        return TOutcome::Failed;
    }
    HWND MainWindow() { return reinterpret_cast<HWND>(backend_.MainWindowHandle()); }
    vcl::TControl* Control(const std::string& name) { return form_.FindComponent(name); }
    TOutcome Click(const std::string& name, bool right);
    TOutcome Key(const std::string& name, bool alt);
    TOutcome Type(const std::string& text);
    TOutcome LockKey(const std::string& path);
    void LogState(const std::string& label);
    void NoteBoxes();
    // Unsigned subtraction keeps the elapsed time right across a wrap of GetTickCount.
    DWORD Now() const { return GetTickCount() - start_; }

    vcl::TWin32Backend& backend_;
    setup::TFormInstall& form_;
    std::vector<TStep> steps_;
    std::string shotDir_;
    FILE* log_;
    DWORD start_;
    // Index of the step running now; reaching steps_.size() ends the script.
    std::size_t next_ = 0;
    // When the running step gives up or ends its wait; 0 while it has not begun.
    DWORD deadline_ = 0;
    // -1 matches no stage, so the first tick logs the stage the wizard is in.
    int lastStage_ = -1;
    // The box seen on the last tick, so NoteBoxes logs each box once, not every tick.
    HWND lastBox_ = nullptr;
    // Set for the whole of Tick so a tick dispatched from a loop inside a step returns at once.
    bool busy_ = false;
    // Once set, no further steps run and "script done" is not logged again.
    bool finished_ = false;
};

// The timer procedures get no pointer of their own, so they reach the driver through this.
std::unique_ptr<TDriver> gDriver;
UINT_PTR gTimer = 0;

// Runs each tick until a box is up, then kills its own timer so it answers one box only. The
// Cancel is posted, to be handled by the box's own modal loop.
void CALLBACK AnswerRetryBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), MatchAnyBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    if (gDriver)
        gDriver->Log("retry box: caption=" + WindowText(box) + " icon=" + IconOf(box) + " text=" + BoxText(box));
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (gDriver) gDriver->Tick();
}

void TDriver::Tick() {
    // The program's own loops (the unpacking, a message box) dispatch this
    // timer too: one step at a time, never from inside another.
    if (busy_) return;
    busy_ = true;
    // Stages are logged as they change, whatever step is running.
    if (form_.WizardStage != lastStage_) {
        lastStage_ = form_.WizardStage;
        Log("stage " + std::to_string(lastStage_));
    }
    NoteBoxes();
    if (!finished_ && next_ < steps_.size()) {
        const TStep& step = steps_[next_];
        // Steps that keep waiting set deadline_ on their first run, so this header is logged once
        // per step.
        if (deadline_ == 0)
            Log("> " + step.verb + (step.rest.empty() ? "" : " " + step.rest) + " @" + std::to_string(Now()));
        const TOutcome outcome = Run(step);
        if (outcome == TOutcome::Failed) {
            Log("error at script line " + std::to_string(step.line) + "; closing");
            finished_ = true;
            // Closing the main window ends the message loop, which calls StopDriver.
            PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
        } else if (outcome == TOutcome::Done) {
            ++next_;
            // Cleared so the next step starts its own clock and logs its header.
            deadline_ = 0;
        }
    } else if (!finished_) {
        Log("script done");
        finished_ = true;
    }
    busy_ = false;
}

// Boxes nobody asked for are worth a line in the log: they explain a stuck run.
void TDriver::NoteBoxes() {
    HWND box = FindBox();
    if (box && box != lastBox_) Log("box seen: " + BoxText(box));
    lastBox_ = box;
}

TOutcome TDriver::Run(const TStep& step) {
    const std::string& verb = step.verb;
    std::istringstream args(step.rest);
    if (verb == "wait") {
        DWORD ms = 0;
        if (!(args >> ms)) return Fail("wait needs milliseconds");
        // The +1 keeps the deadline non-zero (0 means "not begun") and needs more than ms to pass:
        // wait 100 at Now 1000 gives 1101.
        if (deadline_ == 0) deadline_ = Now() + ms + 1;
        return Now() >= deadline_ ? TOutcome::Done : TOutcome::Pending;
    }
    if (verb == "until-stage") {
        int stage = 0;
        DWORD timeout = 0;
        if (!(args >> stage >> timeout)) return Fail("until-stage needs a stage and a timeout");
        if (deadline_ == 0) deadline_ = Now() + timeout + 1;
        // The stage is checked before the timeout, so reaching it on the last tick still counts.
        if (form_.WizardStage == stage) return TOutcome::Done;
        if (Now() >= deadline_)
            return Fail("stage " + std::to_string(stage) + " not reached; stage is " +
                        std::to_string(form_.WizardStage));
        return TOutcome::Pending;
    }
    if (verb == "answer-box") {
        DWORD timeout = kDefaultBoxWaitMs;
        // With no timeout given the default stays.
        args >> timeout;
        if (deadline_ == 0) deadline_ = Now() + timeout + 1;
        HWND box = FindBox();
        if (!box) return Now() >= deadline_ ? Fail("no message box came") : TOutcome::Pending;
        Log("box: " + BoxText(box));
        // An OK box closes with OK; a retry box with Cancel.
        const WPARAM button = GetDlgItem(box, IDOK) ? IDOK : IDCANCEL;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return TOutcome::Done;
    }
    // The whole rest is passed on, so names and text may hold spaces.
    if (verb == "click" || verb == "rclick") return Click(step.rest, verb == "rclick");
    if (verb == "key" || verb == "alt") return Key(step.rest, verb == "alt");
    if (verb == "type") return Type(step.rest);
    if (verb == "lock-key") return LockKey(step.rest);
    if (verb == "ask-drive") {
        // The question the component asks when a drive does not answer, through
        // the window's own hook, so it comes with the caption the window gives it.
        const UINT_PTR watch = SetTimer(nullptr, 0, kTickMs, AnswerRetryBox);
        // With no AskRetry handler set, retry is false and the log says cancel.
        const bool retry = form_.UZip.AskRetry && form_.UZip.AskRetry(step.rest);
        KillTimer(nullptr, watch);
        Log(std::string("retry box answered ") + (retry ? "retry" : "cancel"));
        return TOutcome::Done;
    }
    if (verb == "shot") {
        // Without MX_DRIVE_SHOT_DIR the file name is used as given.
        const std::string path = shotDir_.empty() ? step.rest : shotDir_ + "\\" + step.rest;
        if (!backend_.SaveScreenshot(path)) return Fail("screenshot " + path + " not saved");
        Log("shot " + step.rest);
        return TOutcome::Done;
    }
    if (verb == "log") {
        LogState(step.rest);
        return TOutcome::Done;
    }
    if (verb == "end") {
        // Set before closing so no later step runs while the window goes down.
        finished_ = true;
        PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
        return TOutcome::Done;
    }
    return Fail("unknown step " + verb);
}

TOutcome TDriver::Click(const std::string& name, bool right) {
    vcl::TControl* control = Control(name);
    if (!control) return Fail("no control " + name);
    if (!control->Showing()) return Fail(name + " is not on show");
    // Left clicks go through the backend; right clicks are posted at the control's centre, e.g.
    // rect 10,20,110,40 gives 60,30.
    if (!right) return backend_.PostClick(*control) ? TOutcome::Done : Fail("click on " + name + " not posted");
    HWND host = backend_.InputWindowOf(*control);
    const RECT rect = backend_.ClientRect(*control);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    if (!host || !PostMessageA(host, WM_RBUTTONDOWN, MK_RBUTTON, at) || !PostMessageA(host, WM_RBUTTONUP, 0, at))
        return Fail("right click on " + name + " not posted");
    return TOutcome::Done;
}

TOutcome TDriver::Key(const std::string& name, bool alt) {
    const WORD key = KeyCode(name);
    if (key == 0) return Fail("unknown key " + name);
    // Keys go to the foreground window: a box when one is up, else the wizard.
    HWND box = FindBox();
    HWND target = box ? box : MainWindow();
    // The system may refuse the foreground change, so it is only warned about and the key is sent
    // anyway.
    if (GetForegroundWindow() != target) SetForegroundWindow(target);
    if (GetForegroundWindow() != target) Log("warning: the window to type to is not in the foreground");
    SendKey(key, alt);
    return TOutcome::Done;
}

TOutcome TDriver::Type(const std::string& text) {
    // The focused edit box is preferred; otherwise the edit window behind the control Edit1.
    HWND edit = GetFocus();
    if (!edit || ClassOf(edit) != "Edit") {
        vcl::TControl* box = Control("Edit1");
        edit = box ? backend_.EditWindowOf(*box) : nullptr;
    }
    if (!edit) return Fail("no text box to type into");
    // Setting the box's text notifies its owner as typing does.
    SetWindowTextA(edit, text.c_str());
    // Shows whether the form took up the text as its install folder.
    Log("folder box now: " + form_.InstallFolder());
    return TOutcome::Done;
}

// The state of a key that an administrator made and a user may only read: it
// exists, and everyone may read it but not change it or create keys below it.
// The wineserver keeps a key's rights in memory only, so the lock lasts until
// the server ends and the next run finds the key writable again.
TOutcome TDriver::LockKey(const std::string& path) {
    HKEY key = nullptr;
    // Opened, or created when missing, with just the rights to read and replace its DACL.
    LONG error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 READ_CONTROL | WRITE_DAC, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS) return Fail("key " + path + " not opened: error " + std::to_string(error));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // InitializeAcl wants a DWORD-aligned buffer.
    alignas(DWORD) BYTE aclBytes[256];
    auto* acl = reinterpret_cast<PACL>(aclBytes);
    SECURITY_DESCRIPTOR descriptor;
    // A DACL with one ACE letting everyone read: anything not granted, such as setting values or
    // creating subkeys, is refused. The chain stops at the first failing call.
    bool locked = AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) &&
                  InitializeAcl(acl, sizeof aclBytes, ACL_REVISION) &&
                  AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone) &&
                  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    if (locked) error = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    // The SID is freed and the key closed whether the lock worked or not.
    if (everyone) FreeSid(everyone);
    RegCloseKey(key);
    if (!locked || error != ERROR_SUCCESS) return Fail("key " + path + " not locked");
    // A lock the system ignores would make the run prove nothing.
    error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key);
    if (error == ERROR_SUCCESS) {
        RegCloseKey(key);
        return Fail("key " + path + " still writable after the lock");
    }
    Log("locked HKLM\\" + path);
    return TOutcome::Done;
}

// One summary line, then one line for each showing control with its name, kind, parent, place,
// size and what else applies.
void TDriver::LogState(const std::string& label) {
    Log("state " + label + " stage=" + std::to_string(form_.WizardStage) +
        " progress=" + std::to_string(form_.G->Progress()) + " folder=" + form_.InstallFolder());
    for (const auto& owned : form_.Components()) {
        vcl::TControl& c = *owned;
        if (!c.Showing()) continue;
        std::string line = "  " + (c.Name().empty() ? std::string("(unnamed)") : c.Name()) + " " + KindName(c.Kind()) +
                           " parent=" + (c.Parent() ? c.Parent()->Name() : std::string("-")) +
                           " at=" + std::to_string(c.Left()) + "," + std::to_string(c.Top()) +
                           " size=" + std::to_string(c.Width()) + "x" + std::to_string(c.Height());
        if (c.Kind() == vcl::TControlKind::CheckBox)
            line += std::string(" checked=") + (static_cast<vcl::TCheckBox&>(c).Checked() ? "1" : "0");
        if (!c.Enabled()) line += " disabled";
        // Parked controls count as showing but lie outside the window.
        if (!form_.InView(c)) line += " out-of-view";
        if (!c.Caption().empty() && c.Kind() != vcl::TControlKind::DirectoryEdit)
            line += " caption=" + OneLine(c.Caption());
        Log(line);
    }
}

// A file that cannot be read gives no steps, so the first tick logs "script done". Blank and "#"
// lines are skipped but still counted, so errors name the file's own line numbers.
std::vector<TStep> ReadScript(const std::string& path) {
    std::vector<TStep> steps;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Lines ending CRLF lose their CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        // Only a space ends the verb: "click Button1" gives verb click and rest Button1; "log"
        // alone gives an empty rest.
        const auto space = line.find(' ');
        TStep step;
        step.line = number;
        step.verb = line.substr(0, space);
        step.rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        steps.push_back(step);
    }
    return steps;
}

} // namespace

void StartDriver(vcl::TWin32Backend& backend, setup::TFormInstall& form) {
    const std::string script = Env("MX_DRIVE_SCRIPT");
    if (script.empty()) return;
    gDriver =
        std::make_unique<TDriver>(backend, form, ReadScript(script), Env("MX_DRIVE_LOG"), Env("MX_DRIVE_SHOT_DIR"));
    gDriver->Log("driver started with " + script);
    // Every value the gauge is given, then on to the form's own handler.
    auto previous = form.UZip.OnProgress;
    form.UZip.OnProgress = [previous](archive::TZipCommon* sender, std::uint8_t progress) {
        if (gDriver) gDriver->Log("progress " + std::to_string(progress));
        if (previous) previous(sender, progress);
    };
    // A timer without a window is dispatched by whatever message loop runs on this thread, the
    // modal ones included.
    gTimer = SetTimer(nullptr, 0, kTickMs, OnTimer);
}

void StopDriver() {
    // The timer is killed before the driver is destroyed so no tick reaches it afterwards.
    if (gTimer) KillTimer(nullptr, gTimer);
    gTimer = 0;
    if (gDriver) gDriver->Stop();
    gDriver.reset();
}

} // namespace mx::e2e
