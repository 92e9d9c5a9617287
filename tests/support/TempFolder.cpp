#include "tests/support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/HostPaths.h"

namespace mx::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path dir = fs::temp_directory_path() / ("mx-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    hostPath_ = dir.string();
    path_ = platform::FromHostPath(hostPath_);
    if (path_.back() != '\\') path_ += '\\';
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Read-only files left by a test must not keep the folder alive (a link
    // is left alone: what it points to is not the test's). A tree too
    // deep for the system to list ends the walk; a destructor must not throw.
    std::error_code walk;
    fs::recursive_directory_iterator it(hostPath_, walk), end;
    for (; !walk && it != end; it.increment(walk))
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(hostPath_, ignored);
}

void TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
    fs::path p = platform::ToHostPath(path_ + name);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::ReadFile(const std::string& name) const { return ReadWholeFile(path_ + name); }

std::string TempFolder::ReadWholeFile(const std::string& windowsPath) {
    std::ifstream in(fs::path(platform::ToHostPath(windowsPath)), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string BuildPath(const std::string& hostPath) {
#ifdef _WIN32
    if (!hostPath.empty() && hostPath[0] == '/') {
        std::string path = "Z:" + hostPath;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    return hostPath;
#else
    return platform::FromHostPath(hostPath);
#endif
}

} // namespace mx::test
