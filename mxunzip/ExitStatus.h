#pragma once
// The exit statuses, with the meanings unzip gives them, so that scripts
// written for unzip read ours alike. Where several apply, the run ends with
// the gravest (Gravest).
namespace mx::unzip {

inline constexpr int kAllWell = 0;
inline constexpr int kWarning = 1;           // some entry left out: a file kept unasked, a password that failed
inline constexpr int kEntryDamaged = 2;      // CRC, data, local header, directory incomplete
inline constexpr int kArchiveUnreadable = 3; // recognised, but nothing of it could be read
inline constexpr int kArchiveNotFound = 9;   // no such file, a folder, unreadable, not a ZIP
inline constexpr int kUsageError = 10;       // the command line is wrong
inline constexpr int kNothingMatched = 11;   // a pattern named no entry
inline constexpr int kRefusedAsBomb = 12;    // entries overlap: unzip refuses such an archive with this
inline constexpr int kWriteFailed = 50;      // a file could not be created or written (unzip: "disk full")
inline constexpr int kInterrupted = 80;      // as unzip says it
inline constexpr int kUnsupported = 81;      // a method or an encryption we cannot decode
inline constexpr int kWrongPassword = 82;    // nothing could be read for want of the password

// The graver of two statuses: a damaged or unreadable archive outweighs
// what happened to single entries, which outweighs a warning.
inline int Gravest(int a, int b) {
    auto rank = [](int s) {
        switch (s) {
        case kAllWell: return 0;
        case kWarning: return 1;
        case kNothingMatched: return 2;
        case kWrongPassword: return 3;
        case kUnsupported: return 4;
        case kEntryDamaged: return 5;
        case kWriteFailed: return 6;
        case kArchiveNotFound: return 7;
        case kArchiveUnreadable: return 8;
        case kRefusedAsBomb: return 9;
        default: return 10;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}

} // namespace mx::unzip
