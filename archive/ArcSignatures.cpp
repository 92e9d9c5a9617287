/*
 * Maps an archive's first four bytes to a type through an ordered chain of tests, and maps a file
 * name's extension to its place in a fixed table. The first test that matches decides the type.
 * When the bytes were found inside an executable, the executable form of the type is given
 * instead, or atUnsupported where there is none. Only the last row also fixes where the archive
 * starts.
 */
#include "archive/ArcSignatures.h"

#include <array>

#include "archive/AsciiText.h"
#include "platform/PathParts.h"

namespace mx::archive {

namespace {
// Compares just two bytes; callers pass b + 2 to test the third and fourth.
bool Pair(const std::uint8_t* b, std::uint8_t x, std::uint8_t y) { return b[0] == x && b[1] == y; }
} // namespace

SignatureMatch ClassifySignature(SignatureWhere where, const std::uint8_t b[4]) {
    const bool exe = where == SignatureWhere::InsideExecutable;
    // The same row yields either type, so each test below is written once for both places.
    auto pick = [exe](TArcType atStart, TArcType inExe) { return SignatureMatch{exe ? inExe : atStart, {}}; };
    // The second pair is excluded here, so those four bytes are not taken as this type and go on
    // to the later rows.
    if (Pair(b, 0x50, 0x4B) && !Pair(b + 2, 0x47, 0x34)) return pick(atZip, atZipExe);
    if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x00 && b[3] == 0x50) return pick(atZip250, atZip250Exe);
    if (b[0] == 'M' && b[1] == 'S' && b[2] == 'C' && b[3] == 'F') return pick(atCab, atUnsupported);
    if (b[0] == 0x42 && b[1] == 0x48 && b[2] == 0x05 && b[3] == 0x07) return pick(atBh, atBhExe);
    if (Pair(b, 'H', 'A')) return pick(atHa, atUnsupported);
    if (b[0] == 0x1F && (b[1] == 0x8B || b[1] == 0x9D || b[1] == 0x9E || b[1] == 0x1E || b[1] == 0xA0))
        return pick(atGZip, atUnsupported);
    if (Pair(b, 0x60, 0xEA)) return pick(atArj, atArjExe);
    if (Pair(b, 'Z', 'O')) return pick(atZoo, atUnsupported);
    // This row tests only the third and fourth bytes, so any earlier row that matches the first
    // two wins over it.
    if (Pair(b + 2, '-', 'l')) return pick(atLha, atLhaExe);
    if (Pair(b, 'R', 'a')) return pick(atRar, atRarExe);
    if (Pair(b, 0x1A, 0x0A) || Pair(b, 0x1A, 0x0B)) return pick(atPak, atPakExe);
    if (Pair(b, 0x1A, 0x1E)) return pick(atArc, atUnsupported);
    if (Pair(b, 0x1A, 0x08) || Pair(b, 0x1A, 0x09)) return pick(atArc, atArcExe);
    if (Pair(b, 0xB7, 0x92) || Pair(b, 0xB7, 0xDF)) return SignatureMatch{atArcExe, 7717};
    // No row matched: atUnknown wherever the bytes were found.
    return SignatureMatch{atUnknown, {}};
}

std::string FileExtension(const std::string& fileName) {
    const std::string name = platform::FilePart(fileName);
    const auto dot = name.rfind('.');
    // The dot is kept and the case left as it is: "a.tar.gz" gives ".gz", and "README" gives "".
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::optional<int> ArchiveExtensionIndex(const std::string& fileName) {
    static constexpr std::array<const char*, 18> kExtensions{".UUE", ".XXE", ".ENC", ".TAR", ".Z",   ".GZ",
                                                             ".ZIP", ".ZOO", ".LHA", ".LZH", ".ARC", ".ARJ",
                                                             ".BH",  ".PAK", ".CAB", ".RAR", ".EXE", ".ACE"};
    std::string ext = FileExtension(fileName);
    // A name with no extension is never looked up, so it cannot match an entry of the table.
    if (ext.empty()) return std::nullopt;
    for (std::size_t i = 0; i < kExtensions.size(); ++i)
        if (EqualsIgnoreAsciiCase(ext, kExtensions[i])) return static_cast<int>(i);
    return std::nullopt;
}

} // namespace mx::archive
