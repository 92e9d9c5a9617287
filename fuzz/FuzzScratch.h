#pragma once
// The component reads files, so a fuzz target writes each input to one scratch
// file per process. TMPDIR on a memory file system makes a run many times faster.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/HostPaths.h"

namespace mx::fuzz {

// Writes the input to the scratch file and returns its path in the program's
// (Windows) form, or "" when it cannot be written.
inline std::string WriteScratch(const char* suffix, const std::uint8_t* data, std::size_t size) {
    struct Scratch {
        std::string path;
        ~Scratch() { std::remove(path.c_str()); }
    };
    static Scratch scratch{
        (std::filesystem::temp_directory_path() / ("mx-fuzz-" + std::to_string(getpid()) + suffix)).string()};
    std::FILE* out = std::fopen(scratch.path.c_str(), "wb");
    if (out == nullptr) return {};
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
    return platform::FromHostPath(scratch.path);
}

} // namespace mx::fuzz
