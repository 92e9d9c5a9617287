/*
 * Builds, once, the list of control descriptions for the setup window. The form row comes first,
 * then the welcome page, the folder panel, the options store panel and the controls of later
 * pages, parked to the right. Small helpers fill the fields that each kind shares, and the row
 * helpers give each scheme and shortcut box a caption label and 1-based names. The names and
 * handler strings must match what the setup window uses: its constructor binds handlers by these
 * strings, and BindControls throws when a named control is missing.
 */
#include "resources/form/FormInstall.h"

#include <iterator>
#include <vector>

namespace mx::resources {
namespace {

using namespace mx::vcl;
using K = TControlKind;

// Fonts of the window. Labels without a font of their own take the form's.
const TFont kForm{"MS Sans Serif", -11, clWindowText};
const TFont kNavy{"MS Sans Serif", -11, clNavy};
const TFont kNavyBold13{"MS Sans Serif", -13, clNavy, true};
const TFont kTitle{"Times New Roman", -23, clBlack, true, true};
const TFont kArial{"Arial", -11, clBlack};
// The read-me text holds one Cyrillic letter (0xD1, Es) that looks like a Latin C.
const TFont kReadme{"Arial", -11, clBlack, false, false, csRussian};

// Leading spaces and CRLF breaks lay out the three lines by hand.
constexpr const char* kWelcome = "         This wizard will help you to install \r\n"
                                 "    Merovex  on your computer.Press \r\n"
                                 "        Next to continue,  or Cancel to exit. ";

// One long string with no breaks of its own; RxLabel4 sets wordWrap, so the label wraps it.
constexpr const char* kReadmeText =
    "Welcome to Merovex! Your work with it will be easy and pleasant. With its help you can quickly receive access "
    "to all files on your computer.  ast viewing of pictures, playing audio files. The \xD1"
    "alculator, CD-Player, Resource Explorer, Internet dialer. And also there are a lot of other useful utilities "
    "and functions! Also for your rest we have included in the program two games -                                  "
    "        Tetris and Life.";

// Starts hidden. At the 359 by 268 size that FormCreate sets, every control whose left is 380 or
// more lies past the right edge.
TControlDescription Form() {
    TControlDescription d{K::Form, "FormInstall", ""};
    // The designed client area; FormCreate makes the window much smaller.
    d.width = 508;
    d.height = 419;
    d.caption = "Merovex v1.80  -  November 10, 1999";
    d.font = kForm;
    d.visible = false;
    return d;
}

// Every panel sits directly on the form and takes the form's font; cut picks a raised or lowered
// outer bevel.
TControlDescription Panel(const char* name, int l, int t, int w, int h, TBevelCut cut, bool visible) {
    TControlDescription d{K::Panel, name, "FormInstall", l, t, w, h};
    d.bevelOuter = cut;
    d.visible = visible;
    d.font = kForm;
    return d;
}

// Labels are built transparent, so whatever lies behind them, such as Image2 on the welcome page,
// stays visible around the text.
TControlDescription Text(K kind, const char* name, const char* parent, int l, int t, int w, int h, const char* caption,
                         const TFont& font) {
    TControlDescription d{kind, name, parent, l, t, w, h, caption, font};
    d.transparent = true;
    return d;
}

// Speed buttons are navy and transparent; visible defaults to true, so only buttons that wait for
// a later step pass false.
TControlDescription Button(const char* name, const char* parent, int l, int t, int w, int h, const char* caption,
                           const char* onClick, bool visible = true) {
    TControlDescription d{K::SpeedButton, name, parent, l, t, w, h, caption, kNavy};
    d.transparent = true;
    d.visible = visible;
    d.onClick = onClick;
    return d;
}

// Check boxes get a fixed 13 by 13 box with no caption; the row helpers place a separate label 19
// pixels to the right (8 to 27, 160 to 179).
TControlDescription Box(const char* name, const char* parent, int l, int t, bool checked) {
    TControlDescription d{K::CheckBox, name, parent, l, t, 13, 13};
    d.checked = checked;
    d.font = kForm;
    return d;
}

// A check box with its caption beside it, both pressed and released bound to
// the same handler for the schemes. The box's click (its own toggle, by the
// mouse or the space bar) selects too, so no toggle can leave the schemes
// with none or two checked.
void SchemeRow(TControlDescription* out, int k, const char* caption, int top, bool checked) {
    // k is 0-based while the names are 1-based: k = 0 gives Check1, Cap1, Check1MouseDown and
    // Check1Click. The setup window registers these handler names for 1 to 5, so these lists must
    // keep that count and spelling.
    static const char* const boxes[] = {"Check1", "Check2", "Check3", "Check4", "Check5"};
    static const char* const caps[] = {"Cap1", "Cap2", "Cap3", "Cap4", "Cap5"};
    static const char* const handlers[] = {"Check1MouseDown", "Check2MouseDown", "Check3MouseDown", "Check4MouseDown",
                                           "Check5MouseDown"};
    static const char* const clickHandlers[] = {"Check1Click", "Check2Click", "Check3Click", "Check4Click",
                                                "Check5Click"};
    static const char* const capHandlers[] = {"Cap1MouseDown", "Cap2MouseDown", "Cap3MouseDown", "Cap4MouseDown",
                                              "Cap5MouseDown"};
    out[0] = Box(boxes[k], "Panel1", 8, top, checked);
    out[0].onMouseDown = handlers[k];
    out[0].onMouseUp = handlers[k];
    out[0].onClick = clickHandlers[k];
    out[1] = Text(K::Label, caps[k], "Panel1", 27, top, 130, 13, caption, kNavy);
    out[1].onMouseDown = capHandlers[k];
}

void ShortcutRow(TControlDescription* out, int k, const char* caption, int top, bool checked) {
    // Shortcut boxes carry no handler of their own. A press on caption CpN toggles box ChN through
    // the handler that the setup window registers, so k = 2 wires Cp3 to Ch3.
    static const char* const boxes[] = {"Ch1", "Ch2", "Ch3", "Ch4"};
    static const char* const caps[] = {"Cp1", "Cp2", "Cp3", "Cp4"};
    static const char* const handlers[] = {"Cp1MouseDown", "Cp2MouseDown", "Cp3MouseDown", "Cp4MouseDown"};
    out[0] = Box(boxes[k], "Panel1", 160, top, checked);
    out[1] = Text(K::Label, caps[k], "Panel1", 179, top, 180, 13, caption, kNavy);
    out[1].onMouseDown = handlers[k];
}

// Every parent row is pushed before the rows that name it as their parent.
std::vector<TControlDescription> Build() {
    std::vector<TControlDescription> rows;
    rows.push_back(Form());

    // The welcome page.
    rows.push_back(Panel("Panel4", 0, 0, 355, 243, TBevelCut::bvRaised, true));
    {
        // The image is inset one pixel inside the 355 by 243 panel (355 - 2 = 353), and alClient
        // stretches it over the panel's client area.
        TControlDescription d{K::Image, "Image2", "Panel4", 1, 1, 353, 241};
        d.picture = "WIZARD_BACKGROUND";
        d.align = TAlign::alClient;
        rows.push_back(d);
    }
    {
        TControlDescription d{K::Bevel, "Bevel1", "Panel4", 8, 8, 337, 225};
        d.bevelShape = TBevelShape::bsFrame;
        rows.push_back(d);
        // Bevel2 spans 29..325 by 25..75 and boxes the title, Label8, at 40,40.
        TControlDescription b{K::Bevel, "Bevel2", "Panel4", 29, 25, 296, 50};
        b.bevelShape = TBevelShape::bsBox;
        b.bevelStyle = TBevelStyle::bsRaised;
        rows.push_back(b);
    }
    rows.push_back(Text(K::Label, "Label8", "Panel4", 40, 40, 273, 26, "Installation of Merovex", kTitle));
    rows.push_back(Text(K::RxLabel, "RxLabel1", "Panel4", 25, 99, 288, 64, kWelcome, kNavyBold13));
    {
        // The read-me text covers the welcome text's area (22,86 to 337,185 against 25,99 to
        // 313,163) and starts hidden.
        TControlDescription d = Text(K::RxLabel, "RxLabel4", "Panel4", 22, 86, 315, 99, kReadmeText, kReadme);
        d.wordWrap = true;
        d.visible = false;
        rows.push_back(d);
    }
    // Three buttons 65 wide with 7-pixel gaps: 74, 74 + 72 = 146, 146 + 72 = 218.
    rows.push_back(Button("RxSpeedButton2", "Panel4", 74, 192, 65, 25, "&Readme", "Button2Click"));
    rows.push_back(Button("RxSpeedButton1", "Panel4", 146, 192, 65, 25, "&Next >", "Button1Click"));
    rows.push_back(Button("RxSpeedButton3", "Panel4", 218, 192, 65, 25, "&Cancel", "Button3Click"));
    // OK has exactly the bounds of Next and starts hidden.
    rows.push_back(Button("RxSpeedButton7", "Panel4", 146, 192, 65, 25, "OK", "RxSpeedButton7Click", false));
    {
        // The gauge starts hidden and draws no percentage text; its colours are given as raw
        // values.
        TControlDescription d{K::Gauge, "G", "Panel4", 48, 144, 257, 6};
        d.visible = false;
        d.showText = false;
        d.backColor = 16706008;
        d.foreColor = 16695179;
        d.color = 16744448;
        rows.push_back(d);
    }
    // A second Next starts hidden, lower and further right at 274,176; pressing Enter at stage 3
    // runs its handler.
    rows.push_back(Button("RxSpeedButton8", "Panel4", 274, 176, 65, 25, "&Next", "RxSpeedButton8Click", false));

    // The page panel, and the folder box it holds from the start.
    rows.push_back(Panel("Panel2", 317, 109, 355, 243, TBevelCut::bvLowered, false));
    {
        TControlDescription d{K::DirectoryEdit, "Edit1", "Panel2", 32, 64, 289, 21};
        d.font = kForm;
        d.color = clWindow;
        rows.push_back(d);
    }

    // The store panel of the options page, never shown itself.
    rows.push_back(Panel("Panel1", 8, 262, 370, 150, TBevelCut::bvRaised, false));
    // A scratch pair reused by both loops; each row call overwrites both entries before they are
    // appended.
    TControlDescription pair[2];
    const char* const schemes[] = {"Windows Explorer", "Windows Commander", "Norton Commander", "Dos Navigator",
                                   "Current (default)"};
    for (int k = 0; k < 5; ++k) {
        // Rows step 16 pixels from 40, giving tops of 40, 56, 72, 88 and 104; only the fifth
        // scheme, k = 4, starts checked.
        SchemeRow(pair, k, schemes[k], 40 + 16 * k, k == 4);
        rows.insert(rows.end(), std::begin(pair), std::end(pair));
    }
    rows.push_back(Text(K::Label, "Label2", "Panel1", 8, 8, 300, 13,
                        "Please choose the type of interface, which you want to use", kNavy));
    const char* const shortcuts[] = {"Create shortcuts in Start menu", "Create shortcut on desktop",
                                     "Create shortcut in Quick Launch", "Run Merovex on Windows startup"};
    for (int k = 0; k < 4; ++k) {
        // The right-hand column uses the same 16-pixel steps; only the first shortcut option
        // starts checked.
        ShortcutRow(pair, k, shortcuts[k], 40 + 16 * k, k == 0);
        rows.insert(rows.end(), std::begin(pair), std::end(pair));
    }

    // Controls of later pages, waiting on the window outside the visible region.
    rows.push_back(Text(K::Label, "Label7", "FormInstall", 380, 10, 138, 13, "Folder to install Merovex", kNavy));
    rows.push_back(Text(K::Label, "Label1", "FormInstall", 380, 30, 219, 28,
                        "Please quit all running copies of Merovex\r\n        before continuing with this instalation",
                        kArial));
    rows.push_back(Button("VB1", "FormInstall", 380, 64, 75, 25, "&Install", "Button5Click"));
    rows.push_back(Button("VB2", "FormInstall", 380, 94, 75, 25, "&Cancel", "Button3Click"));
    rows.push_back(Button("RxSpeedButton4", "FormInstall", 380, 124, 75, 25, "&Browse", "Button4Click"));
    rows.push_back(Text(K::RxLabel, "RxLabel3", "FormInstall", 380, 160, 233, 32,
                        "Installation finished successfully. \r\n  Now you can run Merovex.", kNavyBold13));
    {
        // The label sits 20 pixels right of CheckBox1, on the same row, and sends presses to its
        // own handler.
        TControlDescription d =
            Text(K::RxLabel, "RxLabel6", "FormInstall", 400, 200, 136, 13, "&Run Merovex right now", kNavy);
        d.onMouseDown = "RxLabel6MouseDown";
        rows.push_back(d);
    }
    rows.push_back(Box("CheckBox1", "FormInstall", 380, 200, true));
    rows.push_back(Button("RxSpeedButton6", "FormInstall", 380, 224, 65, 25, "&OK", "Button3Click"));
    {
        TControlDescription d{K::Image, "Image1", "FormInstall", 380, 260, 32, 32};
        d.picture = "MAINICON";
        d.transparent = true;
        d.visible = false;
        rows.push_back(d);
    }
    return rows;
}

} // namespace

// The vector is built on the first call only and lives until the program ends, so the returned
// span stays valid for every caller.
std::span<const vcl::TControlDescription> FormInstallDescription() {
    static const std::vector<TControlDescription> rows = Build();
    return rows;
}

} // namespace mx::resources
