/*
 * Maps message ids to the texts the component shows, using a fixed table of id and text pairs that
 * MessageText searches in order. Several ids share their values with the decoders' failure codes,
 * so a failure code that a decoder raises finds its text here directly, with no translation step
 * in between.
 */
#include "archive/Messages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mx::archive {

namespace {
// The pairs are in no particular order and are searched front to back. If two pairs ever shared an
// id, the first would win. The linear search costs little for a table of 30 pairs.
constexpr std::pair<std::int32_t, const char*> kMessages[] = {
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
    {msgMoreThanDeclared, "More data than declared"},
    {msgLinkOnTheWay, "A folder on the way is a link to elsewhere: not written"},
    {msgOverlappingEntries, "Entries overlap each other's data (a possible zip bomb): archive refused"},
    {msgDamagedName, "The entry's stored name is damaged (empty, or cut by a NUL)"},
    {msgNoFileName, "The entry's name leaves no file name to write"},
    {msgLinkAbsolute, "A link to an absolute path: not made"},
    {msgLinkOutside, "A link that leads out of the target folder: not made"},
    {msgLinkUnusable, "A link whose target is empty, too long or holds a NUL: not made"},
    {msgCipherUnavailable, "AES decryption is not available on this system"},
    {msgNotAuthentic, "The data fails its authentication code: damaged or altered"},
    {msgSplitArchive, "A split (multi-part) archive: not supported (join its parts with zip -s 0 first)"},
};
} // namespace

// Returns a copy of the table text that the caller owns and may keep or change. For example,
// msgBadFileHeader (25108) gives "Bad file header".
std::string MessageText(std::int32_t id) {
    auto it = std::find_if(std::begin(kMessages), std::end(kMessages), [id](const auto& m) { return m.first == id; });
    // On a miss the empty literal is returned, so callers never get a null pointer, only an empty
    // string they can test.
    return it != std::end(kMessages) ? it->second : "";
}

} // namespace mx::archive
