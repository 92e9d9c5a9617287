/*
 * Walks the folder recursively and reads each regular file whole in binary mode, keyed by its path
 * relative to the folder with '/' separators; every other kind of entry is skipped.
 */
#include "tests/support/FilesBelow.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace mx::test {

std::map<std::string, std::string> FilesBelow(const std::string& hostFolder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(hostFolder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().lexically_relative(hostFolder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

} // namespace mx::test
