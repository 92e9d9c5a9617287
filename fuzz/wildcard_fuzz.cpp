// Matching and output names on arbitrary texts: the input is a pattern,
// a NUL, and a stored name. Patterns are the owner's and short, so the
// fuzzed one is cut to 16 characters (long hostile pairs only meet the
// matcher's comparison budget, slowly); names may be anything. Matching must
// end, and the composed output name must stay below the target folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/UnZIP.h"
#include "archive/Wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx::archive;
    std::string input(reinterpret_cast<const char*>(data), size);
    auto cut = input.find('\0');
    std::string pattern = cut == std::string::npos ? input : input.substr(0, cut);
    std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
    MatchWildcard(pattern.substr(0, 16), name);
    MatchWildcard("*.*", name);

    static TUnZIP z;
    z.SetExtractDir("C:\\target");
    for (bool storedDirs : {true, false}) {
        z.UseStoredDirs = storedDirs;
        z.ComposeOutputName(name);
        if (name.empty()) continue;
        const std::string& out = z.OutputName;
        if (out.rfind("C:\\target\\", 0) != 0) __builtin_trap();
        // No component of what follows may climb out.
        std::size_t start = 10;
        while (start <= out.size()) {
            std::size_t end = out.find_first_of("\\:", start);
            std::string part = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty() && part.find_first_not_of(". ") == std::string::npos) __builtin_trap();
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return 0;
}
