// A whole run on any file taken as an archive: detection, the directory walk,
// the password check and every decoder, as a test run that writes nothing,
// once as the wizard reads and once as mxunzip does (the archive found
// wherever it starts, sizes and positions counted in 64 bits). It must end, and every output name it composes must
// stay below the target (an empty local name leaves the name empty, and no
// file can be made of that).
#include <cstddef>
#include <cstdint>

#include "archive/UnZIP.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx::archive;
    std::string path = mx::fuzz::WriteScratch(".zip", data, size);
    if (path.empty()) return 0;
    for (const bool anywhere : {false, true}) {
        TUnZIP z;
        z.FindArchiveAnywhere = anywhere;
        z.LargeEntries = anywhere;
        z.SetZipCmntBufSize(2000);
        z.SetArchiveFile(path);
        z.SetExtractDir("C:\\target");
        z.SetFileSpec(TStringList{"*.*"});
        z.SetPasswords({"password"});
        z.TestOnly = true;
        z.OnBegin = [](TZipCommon*, const std::string& fn, std::int32_t, bool&) {
            if (!fn.empty() && fn.rfind("C:\\target\\", 0) != 0) __builtin_trap();
        };
        z.ExtractFiles();
    }
    return 0;
}
