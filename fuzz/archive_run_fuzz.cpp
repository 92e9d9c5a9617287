// A whole run on any file taken as an archive: detection, the directory walk,
// the password check and every decoder, as a test run that writes nothing. It
// must end, and every output name it composes must stay below the target (an
// empty local name leaves the name empty, and no file can be made of that).
#include <cstddef>
#include <cstdint>

#include "archive/UnZIP.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx::archive;
    std::string path = mx::fuzz::WriteScratch(".zip", data, size);
    if (path.empty()) return 0;
    TUnZIP z;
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
    return 0;
}
