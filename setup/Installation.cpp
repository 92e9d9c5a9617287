/*
 * Runs the installation itself: checks before writing, then extracts the archive under a journal
 * and registers the uninstaller. The caller runs CheckBeforeInstall, then CopyActivate, which
 * points journal_ at a local journal while Install runs. The archive component's events share
 * journal_ and failedEntry_ with Install, so extraction failures and replaced files are recorded.
 * Any exception undoes the journal and is rethrown. Success commits it and opens the options page.
 */
#include <algorithm>

#include "archive/Messages.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "setup/ExistingFile.h"
#include "setup/FolderSplit.h"
#include "setup/Inst.h"
#include "setup/InstallFailure.h"
#include "setup/InstallJournal.h"
#include "setup/SettingsFiles.h"
#include "setup/UninstallEntry.h"
#include "vcl/Application.h"
#include "vcl/Backend.h"
#include "vcl/Exceptions.h"
#include "vcl/FileUtil.h"

namespace mx::setup {
namespace {

// One DLL written into the system folder: the module resource holding its bytes, whether it is
// written only on Win95, the name checked for and the name it is written under.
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

constexpr const char* kUninstallList = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Ends every message of a failure that was undone.
constexpr const char* kNothingChanged = ". Nothing was changed";

// Unlike the journal's own writer, every failure throws: an unopenable path, a short write or a
// failed close.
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
    // WinType's "Win95" gives "System"; any other type gives "System32".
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
        // A library already present is neither written nor journaled, so an undo never removes it.
        if (IsExistingFile(folder + library.testedName)) continue;
        std::string bytes;
        if (!platform::ReadModuleResource(library.resource, bytes))
            throw Exception(std::string("Resource ") + library.resource + " not found");
        // Noted before writing, so a copy that fails part way is removed by the undo.
        journal_->FileAdded(folder + library.writtenName);
        WriteWholeFile(folder + library.writtenName, bytes);
    }
}

void TFormInstall::CheckBeforeInstall() {
    const std::string archiveFile = SourceFolder + "data.res";
    // payload_ stays set for Install, which reuses it instead of checking the archive again.
    payload_ = CheckPayload(archiveFile, InstallFolder());
    if (payload_->verdict == TPayload::Verdict::Missing)
        throw EInstallFailure(esArchive, "Cannot find the archive " + archiveFile + kNothingChanged);
    if (payload_->verdict == TPayload::Verdict::Damaged)
        throw EInstallFailure(esArchive, "The archive " + archiveFile + " is damaged (" + payload_->problem + ")" +
                                             kNothingChanged);

    std::string windows;
    WinRoot(windows);
    // Repeats until no file to be replaced and no uninstaller copy is open. Cancel throws
    // EInstallDeclined, which Button5Click handles without any further report.
    for (;;) {
        std::string busy;
        for (const auto& file : payload_->files)
            if (file.existed && platform::FileInUse(file.path)) {
                busy = file.path;
                break;
            }
        if (busy.empty() && platform::FileInUse(windows + "\\mx_uninst.exe")) busy = windows + "\\mx_uninst.exe";
        if (busy.empty()) break;
        if (!vcl::Backend().AskRetryCancel(vcl::Application().Title,
                                           "The file " + busy +
                                               " is in use. Close Merovex, or the program that has the file open, "
                                               "and choose Retry; Cancel changes nothing."))
            throw EInstallDeclined(esFileInUse);
    }

    const std::int64_t available = platform::FreeDiskSpace(InstallFolder());
    // A negative free-space figure means unknown and skips the test. Example: 10,000 bytes needed
    // is shown as (10000+1023)/1024 = 10 KB, while free space is rounded down.
    if (available >= 0 && payload_->diskBytes > static_cast<std::uint64_t>(available))
        throw EInstallFailure(esDiskFull, "Not enough disk space for " + InstallFolder() + ": it needs " +
                                              std::to_string((payload_->diskBytes + 1023) / 1024) + " KB, " +
                                              std::to_string(available / 1024) + " KB are free" + kNothingChanged);
}

void TFormInstall::CopyActivate() {
    TInstallJournal journal;
    // The journal lives only on this frame. journal_ is cleared on both paths, so events fired
    // later record nothing into a journal that is gone.
    journal_ = &journal;
    try {
        Install();
    } catch (...) {
        journal_ = nullptr;
        // Undo runs before the rethrow, so the caller sees the machine already restored. The
        // destructor then finds the list empty.
        journal.Undo();
        throw;
    }
    journal_ = nullptr;
    journal.Commit();
    payload_.reset();
    // Only a run that did not throw reaches the options page and stage 3.
    BuildOptionsPage();
    WizardStage = 3;
}

void TFormInstall::Install() {
    // The last folder name is created relative to the current folder, which is set to its parent,
    // and is journaled by its full path. An existing folder is not journaled, so an undo never
    // removes it.
    const TFolderSplit split = SplitInstallFolder(InstallFolder());
    CheckIo(platform::SetCurrentFolder(split.parent));
    // The payload is learnt before anything is written; Install has done it
    // already, unless this run came some other way.
    if (!payload_) CheckBeforeInstall();
    std::string windows;
    WinRoot(windows);
    // Remembered before the path is written, so an undo writes back its earlier bytes, or removes
    // it if there was none.
    journal_->Remember(windows + "\\mx.ini");
    IniWriter->WriteString("MainForm", "Path", InstallFolder());
    if (!split.lastName.empty()) {
        std::uint32_t attributes = 0;
        const bool isFolder =
            platform::GetAttributes(split.lastName, attributes) == 0 && (attributes & platform::kAttrDirectory) != 0;
        if (!isFolder) {
            CheckIo(platform::CreateFolder(split.lastName));
            journal_->FolderMade(platform::FullPathName(split.lastName));
        }
    }
    CheckIo(platform::SetCurrentFolder(InstallFolder()));

    WriteSupportLibraries();

    // All payload folders and new files are noted before extraction. A folder that cannot be
    // removed when not empty, or a file cut short, is still covered.
    for (const auto& folder : payload_->folders)
        journal_->FolderMade(folder);
    for (const auto& file : payload_->files)
        if (!file.existed) journal_->FileAdded(file.path);
    UZip.SetArchiveFile(SourceFolder + "data.res");
    UZip.SetExtractDir(InstallFolder());
    // Reset so that the first failed entry reported by this extraction is the one kept.
    failedEntry_ = archive::EntryReport{};
    UZip.ExtractFiles();
    // The component reports a failed entry only through its events; going on
    // would move the uninstaller and register a product with a file missing or
    // cut short (a full disk). Settings kept from an earlier installation were
    // never opened, so they are whole whatever failed.
    if (!archive::Succeeded(failedEntry_.Outcome)) throw ExtractionFailure();

    std::string folder = InstallFolder();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    const std::string target = windows + "\\mx_uninst.exe";
    // An uninstaller left by an earlier run is set aside rather than overwritten. Noting the
    // target as added after that makes the undo remove the new copy first and then rename the old
    // one back.
    if (platform::FindFirstExists(target)) CheckIo(journal_->SetAside(target));
    journal_->FileAdded(target);
    vcl::CopyFile(folder + "uninst.exe", target);
    // The uninstaller is then at the target path only, so the product folder does not hold a
    // second copy.
    platform::RemoveFile(folder + "uninst.exe");

    {
        // A key that cannot be opened leaves the registry object on the root: the
        // entry would land in HKEY_LOCAL_MACHINE itself and the installation
        // would look registered. Where the system allowed that, stop instead.
        vcl::TRegistry registry(platform::RegRoot::LocalMachine);
        registry.OpenKey("\\", false);
        if (!registry.OpenKey(kUninstallList, false)) throw vcl::ERegistryException("Failed to create key Merovex");
        {
            platform::RegKey existing;
            // Only a key that did not open before CreateKey is journaled, so an undo never deletes
            // a key an earlier installation made.
            if (existing.Open(platform::RegRoot::LocalMachine, std::string(kUninstallList) + "\\Merovex") != 0)
                journal_->KeyMade(platform::RegRoot::LocalMachine, kUninstallList, "Merovex");
        }
        registry.CreateKey("Merovex");
        registry.OpenKey("\\", false);
        if (!registry.OpenKey(std::string(kUninstallList) + "\\Merovex", false))
            throw vcl::ERegistryException("Failed to set data for 'DisplayName'");
        registry.WriteString("DisplayName", "Merovex");
        registry.WriteString("Uninstallstring", target);
    }
    WriteUninstallDetails(platform::RegRoot::LocalMachine, std::string(kUninstallList) + "\\Merovex", InstallFolder(),
                          payload_->bytes);
}

// Builds, but does not throw, the report for the first failed entry. The outcome is full-disk when
// free space is known and below the entry's size plus 65536. Example: a 1,000,000-byte file with
// 1,040,000 free, which is less than 1,065,536, is reported as a full disk. A name missing from
// the payload counts as size 0.
EInstallFailure TFormInstall::ExtractionFailure() const {
    const std::string& name = failedEntry_.Name;
    if (failedEntry_.Outcome == archive::EntryOutcome::WriteFailed) {
        // The component says a write failed, not why; a disk with less room
        // left than the file needs is the reason a user can act on.
        std::uint64_t size = 0;
        for (const auto& file : payload_->files)
            if (file.path == name) size = file.size;
        const std::int64_t available = platform::FreeDiskSpace(InstallFolder());
        if (available >= 0 && static_cast<std::uint64_t>(available) < size + 65536)
            return EInstallFailure(esDiskFull, "Cannot extract file " + name + ": the disk is full" + kNothingChanged);
    }
    // The component's message text is added in brackets only when it has one.
    std::string reason = failedEntry_.MessageId != 0 ? archive::MessageText(failedEntry_.MessageId) : "";
    return EInstallFailure(esFailed, "Cannot extract file " + name + (reason.empty() ? "" : " (" + reason + ")") +
                                         kNothingChanged);
}

void TFormInstall::BuildOptionsPage() {
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{G, RxSpeedButton4, VB1, VB2, Edit1, Label7, Label1, Bevel1})
        c->Hide();
    // The button that leads on to the finished page (RxSpeedButton8Click) is placed at the bottom
    // of Panel2.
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
    // Five scheme rows, 15 apart: k=0 sits at top 114 and k=4 at 174, each caption 19 to the right
    // of its check box.
    for (int k = 0; k < 5; ++k) {
        place(Check[k], 78, 114 + 15 * k);
        place(Cap[k], 97, 114 + 15 * k);
    }
    place(Label2, 33, 93);
    // The four shortcut choices sit above the schemes, at tops 22, 37, 52 and 67.
    for (int k = 0; k < 4; ++k) {
        place(Ch[k], 78, 22 + 15 * k);
        place(Cp[k], 97, 22 + 15 * k);
    }
}

void TFormInstall::UZipFileExists(archive::TZipCommon*, const std::string& FN, archive::TDateTime, bool& Accept) {
    // Settings files kept from an earlier installation are never replaced. Otherwise the old file
    // is set aside only while CopyActivate has a journal.
    Accept = !IsKeptSettingsFile(FN);
    // The file this entry replaces waits beside it until the installation
    // has succeeded; one that cannot be moved is not replaced.
    if (Accept && journal_ && journal_->SetAside(FN) != 0) {
        Accept = false;
        // Only the first failure is kept. It is marked WriteFailed so that ExtractionFailure names
        // this file and checks the disk.
        if (archive::Succeeded(failedEntry_.Outcome)) {
            failedEntry_.Outcome = archive::EntryOutcome::WriteFailed;
            failedEntry_.Name = FN;
        }
    }
}

void TFormInstall::UZipBegin(archive::TZipCommon*, const std::string&, std::int32_t, bool&) {}

void TFormInstall::UZipOutcome(const archive::EntryReport& report) {
    // An archive that cannot be read at all extracts nothing; the installation
    // goes on as it always has and stops at the first file it misses.
    if (report.Outcome == archive::EntryOutcome::ArchiveUnreadable) return;
    // A failure overwrites failedEntry_ only while nothing has failed yet, so the report names the
    // first failed entry.
    if (!archive::Succeeded(report.Outcome) && archive::Succeeded(failedEntry_.Outcome)) failedEntry_ = report;
}

// Forwards the component's percentage to the progress gauge G.
void TFormInstall::UZipProgress(archive::TZipCommon*, std::uint8_t Progress) { G->SetProgress(Progress); }

} // namespace mx::setup
