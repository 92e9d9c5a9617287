// Where an entry goes: ExtractDir joined with the stored name's folders (when
// UseStoredDirs) and file part. A stored name is outside input: whatever it
// holds, the file it names stays below ExtractDir.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "archive/OutputFiles.h"
#include "archive/OutputNames.h"
#include "archive/ZipCommon.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/HostPaths.h"
#include "platform/PathParts.h"
#include "platform/SystemErrors.h"
#include "platform/SystemInfo.h"

namespace mx::archive {

namespace {

// Windows drops trailing dots and spaces from a name, so a component made of
// nothing else ("." "..", "...", ". .") names the folder itself or its parent.
bool OnlyDotsAndSpaces(const std::string& component) {
    return std::all_of(component.begin(), component.end(), [](char c) { return c == '.' || c == ' '; });
}

// Drops the components of a relative stored name that would climb out of the
// target folder or name it, and puts "_" before a device name where the host
// would open the device instead of a file. A ":" separates too: what follows
// the last one is the file part.
std::string NeutraliseComponents(const std::string& name) {
    const bool devices = platform::HostReservesDeviceNames();
    std::string result;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\:", start);
        bool last = end == std::string::npos;
        std::string component = name.substr(start, last ? std::string::npos : end - start);
        if (component.empty() || !OnlyDotsAndSpaces(component)) {
            if (devices && platform::IsDeviceName(component)) result += '_';
            result += component;
            if (!last) result += name[end];
        }
        if (last) break;
        start = end + 1;
    }
    return result;
}

} // namespace

void TZipCommon::SetExtractDir(const std::string& value) {
    if (!value.empty()) {
        extractDir_ = value;
        std::replace(extractDir_.begin(), extractDir_.end(), '/', '\\');
        if (extractDir_.back() != '\\') extractDir_ += '\\';
    } else {
        extractDir_ = platform::FolderPart(archiveFile_);
    }
}

std::string TZipCommon::ConvertStoredName(const std::string& name) { return DecodeStoredName(StoredName{name}); }

std::string TZipCommon::ReadStoredName(platform::File& file, std::int32_t& position, std::int32_t length) {
    std::string name(static_cast<std::size_t>(std::max(length, 0)), '\0');
    CheckIo(file.Seek(position));
    std::size_t got = 0;
    CheckIo(file.Read(name.data(), name.size(), got));
    if (got != name.size()) throw EInOutError(platform::kErrorHandleEof);
    position += length;
    auto nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    return name;
}

std::string OutputNameFor(std::string n, const std::string& extractDir, bool useStoredDirs) {
    // A drive or a leading "\" would make the name absolute; the stored folders
    // always go below the target folder.
    if (n.find(':') != std::string::npos)
        n.erase(0, n.find('\\') == 2 ? 3 : 2);
    else if (!n.empty() && n[0] == '\\')
        n.erase(0, 1);
    n = NeutraliseComponents(n);

    std::string folder = extractDir;
    if (useStoredDirs) {
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        folder += platform::FolderPart(n);
    }
    if (folder.find(':') == std::string::npos && (folder.empty() || folder[0] != '\\')) folder = "\\" + folder;
    return folder + platform::FilePart(n);
}

void TZipCommon::ComposeOutputName(const StoredName& stored) {
    if (stored.Bytes.empty()) {
        OutputName.clear();
        return;
    }
    OutputName = OutputNameFor(DecodeStoredName(stored), ResolvedExtractDir(), UseStoredDirs);
}

const std::string& TZipCommon::ResolvedExtractDir() {
    if (extractDir_.empty()) {
        SetExtractDir(platform::FileDir(archiveFile_));
        if (extractDir_.empty()) SetExtractDir(platform::CurrentFolder());
    }
    return extractDir_;
}

bool TZipCommon::OutputFileExists(const std::string& path) { return platform::FindFirstExists(path); }

namespace {

// Creates a folder and every missing folder above it, from the top down. A
// stored name can hold thousands of levels, and every look-up costs as much as
// the path is deep: so the levels are found by text alone, each is looked up
// once or twice, and the first level that cannot be made (and is not there
// after all) ends the work, since nothing below it can be made either.
void ForceFolders(const std::string& folder) {
    if (folder.empty() || platform::FolderExists(folder)) return;
    // Mostly the entry before made the parent: one look-up, not one per level.
    const std::size_t above = platform::FileDirLength(folder);
    if (above > 0 && above < folder.size() && platform::FolderExists(folder.substr(0, above))) {
        platform::CreateFolder(folder);
        return;
    }
    std::vector<std::size_t> levels; // lengths of the folder's ancestors, deepest first
    for (std::size_t length = folder.size(); length != 0;) {
        levels.push_back(length);
        std::size_t parent = platform::FileDirLength(std::string_view(folder).substr(0, length));
        if (parent >= length) break;
        length = parent;
    }
    bool creating = false;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        const std::string level = folder.substr(0, *it);
        if (!creating && platform::FolderExists(level)) continue;
        creating = true;
        if (platform::CreateFolder(level) != 0 && !platform::FolderExists(level)) return;
    }
}

// A read-only mark that stands in the way is cleared, once.
bool CreateOverReadOnly(platform::File& file, const std::string& path) {
    std::uint32_t attributes = 0;
    if (platform::GetAttributes(path, attributes) != 0 || (attributes & platform::kAttrReadOnly) == 0) return false;
    platform::SetAttributes(path, attributes & ~platform::kAttrReadOnly);
    return file.Create(path) == 0;
}

} // namespace

void TZipCommon::CreateStoredFolder(const std::string& name) {
    // Composed as a file would be: the folder is the whole name, less the
    // separator a folder entry's name ends with.
    std::string folder = OutputNameFor(name, ResolvedExtractDir(), UseStoredDirs);
    while (folder.size() > 1 && folder.back() == '\\')
        folder.pop_back();
    if (!folder.empty() && DriveAccessible(folder)) ForceFolders(folder);
}

bool CreateFolders(const std::string& folder) {
    ForceFolders(folder);
    return platform::FolderExists(folder);
}

bool CreateOutputFile(platform::File& file, const std::string& path) {
    ForceFolders(platform::FileDir(path));
    return file.Create(path) == 0 || CreateOverReadOnly(file, path);
}

bool CreateOutputFileFirst(platform::File& file, const std::string& path) {
    const int error = file.Create(path);
    if (error == 0) return true;
    // The folders are made whatever the failure, as CreateOutputFile makes
    // them, so that both leave the same tree behind.
    ForceFolders(platform::FileDir(path));
    // "Not found" also where another thread made the folder at that moment.
    if ((error == platform::kErrorPathNotFound || error == platform::kErrorFileNotFound) && file.Create(path) == 0)
        return true;
    return CreateOverReadOnly(file, path);
}

namespace {

// Tries fresh temporary names in folder with make until one is free. Names
// differ between runs started side by side, and a name that is taken (an
// entry of the archive, another run's) is passed over.
template <typename Make> std::string TemporaryIn(const std::string& folder, platform::RemovalSlot* removal, Make make) {
    static std::atomic<std::uint32_t> next{static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 2654435761u)};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[24];
        std::snprintf(name, sizeof name, ".mx%08x.tmp", static_cast<unsigned>(next++));
        const std::string temporary = folder + name;
        if (removal != nullptr) removal->Hold(temporary);
        const int error = make(temporary);
        if (error == 0) return temporary;
        if (removal != nullptr) removal->Let();
        if (error != platform::kErrorAlreadyExists && error != platform::kErrorFileExists) return {};
    }
    return {};
}

} // namespace

std::string CreateTemporaryBeside(platform::File& file, const std::string& path, platform::RemovalSlot* removal) {
    bool foldersMade = false;
    return TemporaryIn(platform::FolderPart(path), removal, [&](const std::string& temporary) {
        int error = file.CreateNew(temporary);
        if ((error == platform::kErrorPathNotFound || error == platform::kErrorFileNotFound) && !foldersMade) {
            ForceFolders(platform::FileDir(path));
            foldersMade = true;
            error = file.CreateNew(temporary);
        }
        return error;
    });
}

std::string MakeTemporaryLinkBeside(const std::string& target, const std::string& path,
                                    platform::RemovalSlot* removal) {
    return TemporaryIn(platform::FolderPart(path), removal,
                       [&](const std::string& temporary) { return platform::MakeLink(target, temporary); });
}

int PutInPlace(const std::string& temporary, const std::string& path) {
    int error = platform::RenameOver(temporary, path);
    std::uint32_t attributes = 0;
    if (error == platform::kErrorAccessDenied && platform::GetAttributes(path, attributes) == 0 &&
        (attributes & (platform::kAttrReadOnly | platform::kAttrDirectory)) == platform::kAttrReadOnly) {
        platform::SetAttributes(path, attributes & ~platform::kAttrReadOnly);
        error = platform::RenameOver(temporary, path);
    }
    return error;
}

bool WriteWhole(platform::File& file, const std::uint8_t* data, std::int32_t& count) {
    std::size_t written = 0;
    CheckIo(file.Write(data, static_cast<std::size_t>(count), written));
    const bool complete = static_cast<std::int32_t>(written) == count;
    count = static_cast<std::int32_t>(written);
    return complete;
}

bool TZipCommon::OpenForWrite(platform::File& file, const std::string& path) {
    return DriveAccessible(path) && CreateOutputFile(file, path);
}

} // namespace mx::archive
