#include "platform/posix/FolderNameCache.h"

#include <atomic>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace mx::platform::posix {

namespace {

struct Listing {
    timespec changed{};
    std::unordered_map<std::string, std::string> byUpperName;
};

// A handful of folders are in use at a time; past this many the cache starts over.
constexpr std::size_t kMaxFolders = 256;

std::unordered_map<std::string, Listing>& Listings() {
    static std::unordered_map<std::string, Listing> listings;
    return listings;
}

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool ChangeTime(const std::string& folder, timespec& changed) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return false;
    changed = st.st_mtim;
    return true;
}

std::atomic<bool>& FoldedLookup() {
    static std::atomic<bool> on{true};
    return on;
}

// The listings are one for the process; files are created on several threads
// when entries are written in parallel.
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

Listing* Read(const std::string& folder, const timespec* known) {
    timespec changed{};
    if (known != nullptr)
        changed = *known;
    else if (!ChangeTime(folder, changed))
        return nullptr;
    auto& listings = Listings();
    auto it = listings.find(folder);
    if (it != listings.end() && Same(it->second.changed, changed)) return &it->second;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return nullptr;
    if (listings.size() >= kMaxFolders) listings.clear();
    Listing& listing = listings[folder];
    listing.changed = changed;
    listing.byUpperName.clear();
    while (dirent* e = readdir(dir))
        listing.byUpperName.emplace(Upper(e->d_name), e->d_name);
    closedir(dir);
    return &listing;
}

void Split(const std::string& hostPath, std::string& folder, std::string& name) {
    auto slash = hostPath.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Keeps a listing current after our own change, when it was current before.
template <typename Change> void Update(const std::string& hostPath, Change change) {
    std::string folder, name;
    Split(hostPath, folder, name);
    std::lock_guard<std::mutex> hold(CacheLock());
    auto it = Listings().find(folder);
    if (it == Listings().end()) return;
    change(it->second.byUpperName, name);
    if (!ChangeTime(folder, it->second.changed)) Listings().erase(it);
}

} // namespace

std::string FindFoldedName(const std::string& hostFolder, const std::string& name, const timespec* changed) {
    if (!FoldedLookup()) return {};
    std::lock_guard<std::mutex> hold(CacheLock());
    Listing* listing = Read(hostFolder, changed);
    if (listing == nullptr) return {};
    auto it = listing->byUpperName.find(Upper(name));
    return it == listing->byUpperName.end() ? std::string() : it->second;
}

void SetFoldedLookup(bool on) {
    std::lock_guard<std::mutex> hold(CacheLock());
    FoldedLookup() = on;
    // While it is off nothing is listed and no listing is kept current: none
    // may be trusted when it comes back on.
    if (!on) Listings().clear();
}

bool FoldedLookupOn() { return FoldedLookup(); }

void NoteEntryAdded(const std::string& hostPath) {
    if (!FoldedLookup()) return;
    Update(hostPath, [](auto& names, const std::string& name) { names.emplace(Upper(name), name); });
}

void NoteEntryRemoved(const std::string& hostPath) {
    if (!FoldedLookup()) return;
    Update(hostPath, [](auto& names, const std::string& name) { names.erase(Upper(name)); });
}

} // namespace mx::platform::posix
