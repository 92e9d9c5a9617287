#pragma once
// Finding a name in a host folder without regard to ASCII case needs the
// folder's listing. Reading it for every new file would make writing n files
// into one folder cost n squared, so each folder's listing is kept, keyed by
// its names in upper case, and trusted while the folder's change time is the
// one seen when it was read. The file layer tells the cache about the entries
// it creates and removes itself, so extracting into a folder stays linear.
#include <ctime>
#include <string>

namespace mx::platform::posix {

// The actual name in hostFolder that equals name but for ASCII case, or "".
// changed: the folder's change time when the caller has just read it.
std::string FindFoldedName(const std::string& hostFolder, const std::string& name, const timespec* changed = nullptr);
// Off: names are found as spelled only, and FindFoldedName finds nothing.
void SetFoldedLookup(bool on);
bool FoldedLookupOn();
// The file layer created or removed hostPath.
void NoteEntryAdded(const std::string& hostPath);
void NoteEntryRemoved(const std::string& hostPath);

} // namespace mx::platform::posix
