// The executable's string table reader, fed any file: Open and the four loads the
// archive type detection makes must end, and never read outside what they got.
// Seeds: tools/sfxstub/make-seeds.sh writes the stubs, built small, into a folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "archive/PeStringTable.h"
#include "platform/File.h"
#include "platform/HostPaths.h"

namespace {

// One scratch file per process, rewritten for every input: the reader only
// takes files. TMPDIR on a memory file system makes a run many times faster.
struct ScratchFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("mx-pe-fuzz-" + std::to_string(getpid()) + ".exe")).string();
    ~ScratchFile() { std::remove(path.c_str()); }
};

const std::string& ScratchPath() {
    static const ScratchFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& host = ScratchPath();
    std::FILE* out = std::fopen(host.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    mx::platform::File file;
    if (file.OpenRead(mx::platform::FromHostPath(host)) != 0) return 0;
    mx::archive::PeStringTable table;
    if (table.Open(file)) {
        for (std::uint32_t id = 1; id <= 4; ++id) {
            std::string text = table.Load(id, 5);
            if (text.size() > 5) __builtin_trap();
        }
    }
    return 0;
}
