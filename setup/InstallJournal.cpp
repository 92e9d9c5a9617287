/*
 * Records each change of one installation in order and either reverses them all, last first, in
 * Undo, or in Commit deletes only the files that were set aside. Both Undo and Commit empty the
 * list, so the destructor's Undo does nothing after either of them; a journal dropped with changes
 * still noted reverses them.
 */
#include "setup/InstallJournal.h"

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "setup/ExistingFile.h"

namespace mx::setup {
namespace {

// Appends the file in blocks of 8192 bytes until a read fails or returns nothing; false when the
// file cannot be opened or closed.
bool ReadWhole(const std::string& path, std::string& bytes) {
    platform::File file;
    if (file.OpenRead(path) != 0) return false;
    char buffer[8192];
    std::size_t got = 0;
    while (file.Read(buffer, sizeof buffer, got) == 0 && got > 0)
        bytes.append(buffer, got);
    return file.Close() == 0;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    platform::File file;
    if (file.Create(path) != 0) return;
    std::size_t written = 0;
    file.Write(bytes.data(), bytes.size(), written);
    file.Close();
}

} // namespace

TInstallJournal::~TInstallJournal() { Undo(); }

void TInstallJournal::FileAdded(const std::string& path) { changes_.push_back({Kind::Added, path, {}}); }

void TInstallJournal::FolderMade(const std::string& path) { changes_.push_back({Kind::Folder, path, {}}); }

int TInstallJournal::SetAside(const std::string& path) {
    // A name no archive entry and no earlier run's leftover holds.
    std::string aside = path + ".mxsetup-old";
    // Tries the plain suffix, then numbers from 2: with x.dll.mxsetup-old and x.dll.mxsetup-old2
    // both present, x.dll goes to x.dll.mxsetup-old3.
    for (int n = 2; platform::FindFirstExists(aside); ++n)
        aside = path + ".mxsetup-old" + std::to_string(n);
    if (int error = platform::RenameOver(path, aside)) return error;
    changes_.push_back({Kind::SetAside, path, aside});
    return 0;
}

void TInstallJournal::Remember(const std::string& path) {
    Change change{Kind::Remembered, path, {}};
    // existed holds only when the file is there and was read, so otherwise Undo removes whatever
    // the run leaves at that path.
    change.existed = IsExistingFile(path) && ReadWhole(path, change.other);
    changes_.push_back(std::move(change));
}

void TInstallJournal::KeyMade(platform::RegRoot root, const std::string& parent, const std::string& name) {
    Change change{Kind::Key, parent, name};
    change.root = root;
    changes_.push_back(std::move(change));
}

void TInstallJournal::Undo() {
    // Going backwards removes files noted after their folder before RemoveEmptyFolder meets it,
    // and removes a file added over a set-aside one before the old one is renamed back.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        switch (change->kind) {
        case Kind::Added:
            if (IsExistingFile(change->path)) platform::RemoveFile(change->path);
            break;
        case Kind::Folder: platform::RemoveEmptyFolder(change->path); break;
        case Kind::SetAside: platform::RenameOver(change->other, change->path); break;
        case Kind::Remembered:
            if (change->existed)
                WriteWhole(change->path, change->other);
            else if (IsExistingFile(change->path))
                platform::RemoveFile(change->path);
            break;
        case Kind::Key: {
            platform::RegKey parent;
            if (parent.Open(change->root, change->path) == 0) parent.DeleteSubKey(change->other);
            break;
        }
        }
    }
    changes_.clear();
}

void TInstallJournal::Commit() {
    for (const auto& change : changes_)
        if (change.kind == Kind::SetAside) {
            // A read-only file can be renamed but not deleted.
            platform::SetAttributes(change.other, platform::kAttrArchive);
            platform::RemoveFile(change.other);
        }
    changes_.clear();
}

} // namespace mx::setup
