#include "archive/Messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mx::archive {

namespace {
constexpr std::array<std::pair<std::int32_t, const char*>, 19> kMessages{{
    {msgBadFileHeader, "Bad file header"},
    {msgBadBlock, "Bad block"},
    {msgErrorWritingFile, "Error writing to file"},
    {msgErrorClosingFile, "Error closing file"},
    {msgIncompleteCodeSet, "Incomplete code set"},
    {msgCrcCheckFailed, "File fails CRC check"},
    {msgNotAccessible, "is not accessible."},
    {msgErrorOpeningFile, "Error opening file"},
    {msgUnsupportedArchiveType, "Invalid or unsupported archive type for this operation"},
    {msgInvalidFileName, "Invalid file name"},
    {msgInconsistentLocalHeader, "Inconsistant local header"},
    {msgOutOfMemory, "Out of memory"},
    {msgAmbiguousTree, "Ambiguous Shannon-Fano decode tree encountered"},
    {msgStackOverflow, "Stack overflow"},
    {msgUnsupportedMethod, "Unsupported compression method"},
    {msgInvalidPassword, "Invalid password"},
    {msgPasswordFailed, "Password failed"},
    {msgDirectoryIncomplete, "Central directory incomplete: entries could not be read"},
    {msgBeyondLimits, "Entry too large for this program (Zip64)"},
}};
} // namespace

std::string MessageText(std::int32_t id) {
    auto it = std::find_if(kMessages.begin(), kMessages.end(), [id](const auto& m) { return m.first == id; });
    return it != kMessages.end() ? it->second : "";
}

} // namespace mx::archive
