#pragma once
// The questions mxunzip asks, as unzip asks them: whether to replace an
// existing file ("[y]es, [n]o, [A]ll, [N]one, [r]ename"), asked again on
// any other answer, and whether an entry is newer than its file (-u, -f).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/UtcTime.h"

namespace mx::unzip {

enum class ReplaceChoice { Yes, No, All, None, Rename };

inline constexpr const char* kReplaceChoices = "[y]es, [n]o, [A]ll, [N]one, [r]ename: ";

// The choice an answer makes; nothing when it makes none (ask again). Only
// the first letter counts, and "n" and "N" are different answers.
std::optional<ReplaceChoice> ParseReplaceAnswer(const std::string& answer);

// Whether an entry of this MS-DOS date (local time, two-second steps) is
// newer than the file at programPath; true where the file's time is unknown.
// modified, where a time field gives the entry's moment, decides instead, to
// the second: the time its file was given when it was extracted.
bool EntryIsNewer(std::uint32_t entryDosDate, const std::optional<platform::UtcTime>& modified,
                  const std::string& programPath);

} // namespace mx::unzip
