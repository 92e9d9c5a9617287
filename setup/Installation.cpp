#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "setup/FolderSplit.h"
#include "setup/Inst.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "vcl/FileUtil.h"

namespace mx::setup {
namespace {

struct TSupportLibrary {
    const char* resource;
    bool win95Only;
    const char* testedName;
    const char* writtenName;
};

constexpr TSupportLibrary kLibraries[] = {
    {"RCDATA_1", true, "secur32.dll", "Secur32.dll"},
    {"RCDATA_2", true, "svrapi.dll", "Svrapi.dll"},
    {"RCDATA_3", false, "unrar.dll", "Unrar.dll"},
};

// The user's settings from an earlier installation, kept whatever the archive holds.
constexpr const char* kSettingsFiles[] = {"hotdirs.ini", "mxedit.ini", "fc.ini", "tb.ini", "mx.mnu", "arc.ini"};

bool FileExists(const std::string& path) { return platform::FindFirstExists(path) && !platform::FolderExists(path); }

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    platform::File file;
    if (file.Create(path) != 0) throw vcl::EFCreateError(path);
    std::size_t written = 0;
    if (file.Write(bytes.data(), bytes.size(), written) != 0 || written != bytes.size()) throw vcl::EWriteError();
    if (file.Close() != 0) throw vcl::EWriteError();
}

} // namespace

std::string TFormInstall::SystemFolderName() {
    std::string type;
    WinType(type);
    return type == "Win95" ? "System" : "System32";
}

void TFormInstall::WriteSupportLibraries() {
    std::string type;
    WinType(type);
    std::string windows;
    WinRoot(windows);
    const std::string folder = windows + "\\" + SystemFolderName() + "\\";
    for (const auto& library : kLibraries) {
        if (library.win95Only && type != "Win95") continue;
        if (FileExists(folder + library.testedName)) continue;
        std::string bytes;
        if (!platform::ReadModuleResource(library.resource, bytes))
            throw Exception(std::string("Resource ") + library.resource + " not found");
        WriteWholeFile(folder + library.writtenName, bytes);
    }
}

void TFormInstall::CopyActivate() {
    const TFolderSplit split = SplitInstallFolder(InstallFolder());
    CheckIo(platform::SetCurrentFolder(split.parent));
    IniWriter->WriteString("MainForm", "Path", InstallFolder());
    if (!split.lastName.empty()) {
        std::uint32_t attributes = 0;
        const bool isFolder =
            platform::GetAttributes(split.lastName, attributes) == 0 && (attributes & platform::kAttrDirectory) != 0;
        if (!isFolder) CheckIo(platform::CreateFolder(split.lastName));
    }
    CheckIo(platform::SetCurrentFolder(InstallFolder()));

    WriteSupportLibraries();

    UZip.SetArchiveFile(SourceFolder + "data.res");
    UZip.SetExtractDir(InstallFolder());
    failedEntry_.clear();
    UZip.ExtractFiles();
    // The component reports a failed entry only through its events; going on
    // would move the uninstaller and register a product with a file missing or
    // cut short (a full disk). Settings kept from an earlier installation were
    // never opened, so they are whole whatever failed.
    if (!failedEntry_.empty()) throw Exception("Cannot extract file " + failedEntry_);

    std::string folder = InstallFolder();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    std::string windows;
    WinRoot(windows);
    const std::string target = windows + "\\mx_uninst.exe";
    vcl::CopyFile(folder + "uninst.exe", target);
    platform::RemoveFile(folder + "uninst.exe");

    {
        // A key that cannot be opened leaves the registry object on the root: the
        // entry would land in HKEY_LOCAL_MACHINE itself and the installation
        // would look registered. Where the system allowed that, stop instead.
        vcl::TRegistry registry(platform::RegRoot::LocalMachine);
        registry.OpenKey("\\", false);
        if (!registry.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false))
            throw vcl::ERegistryException("Failed to create key Merovex");
        registry.CreateKey("Merovex");
        registry.OpenKey("\\", false);
        if (!registry.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Merovex", false))
            throw vcl::ERegistryException("Failed to set data for 'DisplayName'");
        registry.WriteString("DisplayName", "Merovex");
        registry.WriteString("Uninstallstring", target);
    }

    BuildOptionsPage();
    WizardStage = 3;
}

void TFormInstall::BuildOptionsPage() {
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{G, RxSpeedButton4, VB1, VB2, Edit1, Label7, Label1, Bevel1})
        c->Hide();
    RxSpeedButton8->SetLeft(148);
    RxSpeedButton8->SetTop(200);
    RxSpeedButton8->Show();
    RxSpeedButton8->SetParent(Panel2);

    auto place = [this](vcl::TControl* control, int left, int top) {
        control->SetLeft(left);
        control->SetTop(top);
        control->Show();
        control->SetParent(Panel2);
    };
    for (int k = 0; k < 5; ++k) {
        place(Check[k], 78, 114 + 15 * k);
        place(Cap[k], 97, 114 + 15 * k);
    }
    place(Label2, 33, 93);
    for (int k = 0; k < 4; ++k) {
        place(Ch[k], 78, 22 + 15 * k);
        place(Cp[k], 97, 22 + 15 * k);
    }
}

void TFormInstall::UZipFileExists(archive::TZipCommon*, const std::string& FN, archive::TDateTime, bool& Accept) {
    const std::string name = platform::FilePart(platform::AnsiLowerCase(FN));
    Accept = true;
    for (const char* kept : kSettingsFiles)
        if (name == kept) Accept = false;
}

void TFormInstall::UZipBegin(archive::TZipCommon*, const std::string&, std::int32_t, bool&) {}

void TFormInstall::UZipOutcome(const archive::EntryReport& report) {
    // An archive that cannot be read at all extracts nothing; the installation
    // goes on as it always has and stops at the first file it misses.
    if (report.Outcome == archive::EntryOutcome::ArchiveUnreadable) return;
    if (!archive::Succeeded(report.Outcome) && failedEntry_.empty()) failedEntry_ = report.Name;
}

void TFormInstall::UZipProgress(archive::TZipCommon*, std::uint8_t Progress) { G->SetProgress(Progress); }

} // namespace mx::setup
