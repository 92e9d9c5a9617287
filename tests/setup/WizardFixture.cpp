/*
 * Builds each test's fake machine: drive C as a host temp folder, registry values, module
 * resources and a ZIP archive of the demo product in C:\dist. Start makes the setup form and shows
 * it as the main form on a headless backend, and tests drive it through Key, Letter and Click.
 * Journal returns what the platform recorded; Start and SetUp clear it, so tests see only what
 * their own actions write. Read, Write, Exists and MakeFolder take Windows paths and map them onto
 * the host.
 */
#include "setup/WizardFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "platform/Journal.h"
#include "platform/posix/Standins.h"
#include "tools/zipbuilder/ZipBuilder.h"
#include "vcl/Application.h"

namespace mx::test {

namespace fs = std::filesystem;
using zipbuilder::BuildZip;
using zipbuilder::ZipEntrySpec;

namespace {

// Raw deflate, as ZIP entries hold it.
std::string Deflate(const std::string& data) {
    // The negative window size -15 makes zlib write raw deflate with no header. Sizing the output
    // with deflateBound lets one Z_FINISH call finish the stream, and the string is then cut to
    // total_out.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Enough packed bytes that the run reports its progress in twenty steps.
std::string ProgramImage() {
    std::string image = "MZ demo file manager\r\n";
    // A fixed seed for a linear congruential step, so the image is the same bytes on every run.
    std::uint32_t x = 12345;
    // Grows until it is at least 60000 characters long.
    while (image.size() < 60000) {
        x = x * 1103515245u + 12345u;
        image += "line " + std::to_string(x % 977) + " of the demo file manager\r\n";
    }
    return image;
}

} // namespace

std::vector<DemoEntry> DemoProduct() {
    return {
        {"uninst.exe", "MZ demo uninstaller"}, {"mx.exe", ProgramImage()},
        {"readme.txt", "Merovex demo\r\n"},    {"hotdirs.ini", "[Hotdirs]\r\n"},
        {"mxedit.ini", "[Editor]\r\n"},        {"fc.ini", "[Compare]\r\n"},
        {"TB.INI", "[Toolbar]\r\n"},           {"Config/arc.ini", "[Archivers]\r\n"},
        {"Menu/Mx.mnu", "F2 menu\r\n"},        {"Help/mx.hlp", "help text"},
    };
}

void WizardTest::SetUp() {
    platform::posix::ResetStandins();
    driveC = temp.HostPath() + "c";
    for (const char* folder : {"windows/System32", "windows/System", "dist", "Program Files", "Start/Programs",
                               "Start/Startup", "Desktop", "QuickLaunch"})
        fs::create_directories(driveC + "/" + folder);
    platform::MapDrive('C', driveC);
    platform::posix::SetModuleFileName("C:\\dist\\mx_setup.exe");
    platform::SetCurrentFolder("C:\\dist");
    platform::posix::SetModuleResource("RCDATA_1", "secur32 library");
    platform::posix::SetModuleResource("RCDATA_2", "svrapi library");
    platform::posix::SetModuleResource("RCDATA_3", "unrar library");
    const std::string shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    using platform::RegRoot;
    using platform::RegValueType;
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, shellFolders, "Programs", RegValueType::String,
                                      "C:\\Start\\Programs");
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, shellFolders, "Desktop", RegValueType::String,
                                      "C:\\Desktop");
    platform::posix::SetRegistryValue(RegRoot::CurrentUser, shellFolders, "Startup", RegValueType::String,
                                      "C:\\Start\\Startup");
    platform::posix::SetRegistryValue(RegRoot::CurrentUser,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\GrpConv\\MapGroups",
                                      "Quick Launch", RegValueType::String, "C:\\QuickLaunch");
    platform::posix::SetRegistryValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                      "", RegValueType::String, "");
    WriteArchive(DemoProduct());
    vcl::Application().Reset();
    backend = std::make_unique<vcl::THeadlessBackend>();
    platform::TakeJournal();
}

void WizardTest::TearDown() {
    form.reset();
    backend.reset();
    vcl::Application().Reset();
    // The current folder is moved back to the host temp path before drives C and D are unmapped.
    platform::SetCurrentFolder(temp.Path());
    platform::MapDrive('C', "");
    platform::MapDrive('D', "");
    platform::posix::ResetStandins();
}

void WizardTest::Start(bool keepJournal) {
    form = std::make_unique<setup::TFormInstall>();
    vcl::Application().SetMainForm(form.get());
    form->Show(); // as the message loop shows the main form
    if (!keepJournal) platform::TakeJournal();
}

// Brings the current folder back to C:\dist, since a test may have changed it, before making a new
// form.
void WizardTest::Restart() {
    form.reset();
    vcl::Application().Reset();
    platform::SetCurrentFolder("C:\\dist");
    Start();
}

void WizardTest::WriteArchive(const std::vector<DemoEntry>& entries) {
    std::vector<ZipEntrySpec> specs;
    for (const auto& e : entries)
        specs.push_back({.name = e.name, .data = e.data, .method = 8, .packed = Deflate(e.data)});
    Write("C:\\dist\\data.res", BuildZip(specs).bytes);
}

void WizardTest::Key(std::uint16_t key) {
    vcl::Application().Guard([&] { form->KeyDown(key, 0); });
}

void WizardTest::Letter(char letter, bool alt) {
    vcl::Application().Guard([&] { form->DialogChar(letter, alt); });
}

void WizardTest::Click(vcl::TControl& control, vcl::TMouseButton button) {
    vcl::Application().Guard([&] {
        // A click is a button down and up at (1,1) with no shift state.
        control.MouseDown(button, 0, 1, 1);
        control.MouseUp(button, 0, 1, 1);
    });
}

void WizardTest::InstallInto(const std::string& folder) {
    Click(*form->RxSpeedButton1);
    form->Edit1->SetText(folder);
    Click(*form->VB1);
}

std::map<std::string, std::string> WizardTest::Files() const {
    std::map<std::string, std::string> files;
    // Keys are paths relative to drive C. A std::map keeps them ordered, so two snapshots compare
    // entry by entry.
    for (const auto& entry : fs::recursive_directory_iterator(driveC))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            // Size and digest: a failure shows which file differs, not its bytes.
            files[entry.path().lexically_relative(driveC).string()] =
                std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
        }
    return files;
}

bool WizardTest::Exists(const std::string& windowsPath) const { return fs::exists(platform::ToHostPath(windowsPath)); }

std::string WizardTest::Read(const std::string& windowsPath) const { return TempFolder::ReadWholeFile(windowsPath); }

void WizardTest::Write(const std::string& windowsPath, const std::string& bytes) const {
    const fs::path host = platform::ToHostPath(windowsPath);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

void WizardTest::MakeFolder(const std::string& windowsPath) const {
    fs::create_directories(platform::ToHostPath(windowsPath));
}

std::string WizardTest::RegistryText(platform::RegRoot root, const std::string& key, const std::string& name) const {
    std::string value;
    // "<missing>" keeps an absent value apart from one that is set to the empty string.
    if (!platform::posix::GetRegistryValue(root, key, name, value)) return "<missing>";
    return value;
}

std::vector<std::string> WizardTest::Journal() { return platform::TakeJournal(); }

} // namespace mx::test
