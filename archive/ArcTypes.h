#pragma once
// The enumerations of the component's published properties.
#include <cstdint>

namespace mx::archive {

// Days since 1899-12-30, with the time of day as the fraction.
using TDateTime = double;

enum TArcType : std::uint8_t {
    atNA,
    atUnsupported,
    atFileOpenErr,
    atUnknown,
    atArc,
    atArcExe,
    atArj,
    atArjExe,
    atBh,
    atBhExe,
    atCab,
    atGZip,
    atHa,
    atLha,
    atLhaExe,
    atLzh,
    atLzhExe,
    atPak,
    atPakExe,
    atRar,
    atRarExe,
    atTar,
    atUue,
    atZip,
    atZipExe,
    atZip250,
    atZip250Exe,
    atZoo,
};

inline constexpr bool IsZipKind(TArcType t) { return t >= atZip && t <= atZip250Exe; }

enum TProgressMode : std::uint8_t { byFile, byArchive };
enum TCpuType : std::uint8_t { cptAuto, cpt80286, cpt80386, cpt80486 };
enum TProgressNotify : std::uint8_t { Five, Ten, Fifteen, Twenty, TwentyFive };
enum TSetDate : std::uint8_t { sdOrigDate, sdSysDate };

} // namespace mx::archive
