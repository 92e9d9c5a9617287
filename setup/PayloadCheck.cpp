#include "setup/PayloadCheck.h"

#include <set>

#include "archive/Messages.h"
#include "archive/OutputNames.h"
#include "archive/UnZIP.h"
#include "archive/ZipListing.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Text.h"
#include "setup/ExistingFile.h"
#include "setup/SettingsFiles.h"

namespace mx::setup {
namespace {

// Large enough for the clusters of every file system a user installs on.
constexpr std::uint64_t kCluster = 4096;

// The entry and what is wrong with it; a fault of the whole archive (its
// directory) is told without a name.
std::string Reason(const archive::EntryReport& report, const std::string& archiveFile) {
    std::string reason = report.MessageId != 0 ? archive::MessageText(report.MessageId) : "cannot be read";
    if (report.Name.empty() || report.Name == archiveFile) return reason;
    return platform::FilePart(report.Name) + ": " + reason;
}

// The folders between the installation folder and the file that do not exist
// yet, parents first, each once.
void NoteMissingFolders(const std::string& root, const std::string& file, std::set<std::string>& seen,
                        std::vector<std::string>& folders) {
    for (std::size_t slash = file.find('\\', root.size() + 1); slash != std::string::npos;
         slash = file.find('\\', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (seen.count(folder) != 0 || platform::FolderExists(folder)) continue;
        seen.insert(folder);
        folders.push_back(folder);
    }
}

} // namespace

TPayload CheckPayload(const std::string& archiveFile, const std::string& installFolder) {
    TPayload payload;
    if (!IsExistingFile(archiveFile)) {
        payload.verdict = TPayload::Verdict::Missing;
        return payload;
    }
    // A component of its own: the window's keeps its events and settings for
    // the run that writes.
    archive::TUnZIP z;
    z.SetFileSpec(archive::TStringList{"*.*"});
    z.TestOnly = true;
    z.OnOutcome = [&](const archive::EntryReport& report) {
        if (archive::Succeeded(report.Outcome) || payload.verdict == TPayload::Verdict::Damaged) return;
        payload.verdict = TPayload::Verdict::Damaged;
        payload.problem = Reason(report, archiveFile);
    };
    z.SetArchiveFile(archiveFile);
    z.SetExtractDir(installFolder);
    z.ExtractFiles();
    if (payload.verdict != TPayload::Verdict::Whole) return payload;

    const archive::ZipListing listing = archive::ListZipEntries(z);
    if (listing.Failure != 0) {
        payload.verdict = TPayload::Verdict::Damaged;
        payload.problem = archive::MessageText(listing.Failure);
        return payload;
    }
    const std::string root = z.ResolvedExtractDir();
    std::set<std::string> seenFolders;
    std::set<std::string> seenFiles;
    for (const auto& listed : listing.Entries) {
        const std::string path = archive::OutputNameFor(listed.Name, root, true);
        if (listed.Entry.Folder) {
            NoteMissingFolders(root, path + "\\", seenFolders, payload.folders);
            continue;
        }
        NoteMissingFolders(root, path, seenFolders, payload.folders);
        // A name the archive holds twice is written twice over one file.
        if (!seenFiles.insert(platform::AnsiLowerCase(path)).second) continue;
        payload.bytes += listed.Entry.UnpackedSize;
        const bool existed = IsExistingFile(path);
        if (existed && IsKeptSettingsFile(path)) continue;
        payload.files.push_back(TPayloadFile{path, listed.Entry.UnpackedSize, existed});
        payload.diskBytes += (listed.Entry.UnpackedSize + kCluster - 1) / kCluster * kCluster;
    }
    return payload;
}

} // namespace mx::setup
