#pragma once
// What one installation changed, kept so that a failure part of the way can
// put the machine back as it found it: files it added are removed, files it
// replaced come back from where they were set aside (beside themselves, so on
// the same volume and in one rename each), small files it rewrote get their
// old bytes, folders and keys it made go. Nothing is deleted for good until
// the installation has succeeded.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace mx::setup {

class TInstallJournal {
public:
    TInstallJournal() = default;
    TInstallJournal(const TInstallJournal&) = delete;
    TInstallJournal& operator=(const TInstallJournal&) = delete;
    // Undoes what is still noted: a journal that was neither committed nor
    // undone belongs to a run that ended some other way.
    ~TInstallJournal();

    // A file the run creates (noted before it is written, so that a file cut
    // short goes too).
    void FileAdded(const std::string& path);
    void FolderMade(const std::string& path);
    // Moves an existing file out of the way of the new one: 0, or the
    // system's error code (then nothing was moved).
    int SetAside(const std::string& path);
    // Keeps the bytes of a small file (or that there is none) to write back.
    void Remember(const std::string& path);
    // A registry key the run made below parent.
    void KeyMade(platform::RegRoot root, const std::string& parent, const std::string& name);

    // Puts everything back, the last change first; what cannot be put back
    // is left as it is.
    void Undo();
    // The run succeeded: the files set aside are deleted.
    void Commit();

private:
    enum class Kind { Added, Folder, SetAside, Remembered, Key };
    struct Change {
        Kind kind;
        std::string path;  // the file, folder or parent key
        std::string other; // where a file was set aside, a remembered file's bytes, a key's name
        bool existed = false;
        platform::RegRoot root = platform::RegRoot::LocalMachine;
    };
    std::vector<Change> changes_;
};

} // namespace mx::setup
