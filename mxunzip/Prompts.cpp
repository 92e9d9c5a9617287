/*
 * Reads a replace answer by its first non-blank letter, and decides whether an entry is newer than
 * a file on disk. The file's time comes from the filesystem as seconds since the epoch; the
 * entry's side is the UTC moment when one is given, otherwise its MS-DOS date read as local time.
 */
#include "mxunzip/Prompts.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "mxunzip/FsPaths.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

std::optional<ReplaceChoice> ParseReplaceAnswer(const std::string& answer) {
    // A blank or empty answer gives nothing, so the caller asks again.
    const std::size_t at = answer.find_first_not_of(" \t");
    if (at == std::string::npos) return std::nullopt;
    switch (answer[at]) {
    case 'y':
    case 'Y': return ReplaceChoice::Yes;
    case 'n': return ReplaceChoice::No;
    case 'N': return ReplaceChoice::None;
    case 'A':
    case 'a': return ReplaceChoice::All;
    case 'r':
    case 'R': return ReplaceChoice::Rename;
    default: return std::nullopt;
    }
}

bool EntryIsNewer(std::uint32_t dos, const std::optional<platform::UtcTime>& modified, const std::string& programPath) {
    std::error_code ec;
    const auto fileTime = std::filesystem::last_write_time(FsPath(platform::ToHostPath(programPath)), ec);
    // A file whose time can't be read counts as older, so the entry wins.
    if (ec) return true;
    const auto fileSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(fileTime).time_since_epoch())
            .count();
    if (modified) return modified->Seconds > static_cast<std::int64_t>(fileSeconds);
    std::tm t{};
    // MS-DOS bits: year since 1980 (25-31), month 1-12 (21-24), day (16-20), hour (11-15), minute
    // (5-10), seconds halved (0-4); tm counts years from 1900 and months from 0.
    t.tm_year = static_cast<int>((dos >> 25) + 80);
    t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
    // -1 lets mktime decide daylight saving for that local date.
    t.tm_isdst = -1;
    const std::time_t entry = std::mktime(&t);
    if (entry == static_cast<std::time_t>(-1)) return true;
    // The entry's time has two-second steps: a file dated within them is as new.
    return static_cast<long long>(entry) > static_cast<long long>(fileSeconds) + 1;
}

} // namespace mx::unzip
