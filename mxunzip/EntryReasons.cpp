/*
 * Gives the words shown for an entry: the name of its compression method, the verb printed while
 * it extracts, and why it failed. FailureReason checks unreadable encryption first, then the
 * outcomes with fixed wording, then the report's own message text, and last a default for each
 * outcome.
 */
#include "mxunzip/EntryReasons.h"

#include "archive/Messages.h"
#include "mxunzip/SystemReasons.h"

namespace mx::unzip {

using archive::EntryOutcome;

std::string MethodName(std::uint16_t method) {
    switch (method) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 2:
    case 3:
    case 4:
    // Method minus one gives the number, so method 3 gives "Reduce2".
    case 5: return "Reduce" + std::to_string(method - 1);
    case 6: return "Implode";
    case 7: return "Tokenize";
    case 8: return "Deflate";
    case 9: return "Deflate64";
    case 10: return "DCL Implode";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstd";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES";
    // Unknown methods read "method N"; FailureReason tests for this prefix.
    default: return "method " + std::to_string(method);
    }
}

std::string ExtractVerb(std::uint16_t method) {
    switch (method) {
    case 0: return "extracting";
    case 1: return "unshrinking";
    case 2:
    case 3:
    case 4:
    case 5: return "unreducing";
    case 6: return "exploding";
    case 8:
    case 9: return "inflating";
    // Any method without a verb of its own, known or not, reads "extracting".
    default: return "extracting";
    }
}

std::string FailureReason(const archive::EntryReport& report, const EntryTraits& traits, int systemError) {
    // An entry encrypted in a way we cannot open says so whatever step gave
    // up on it: a right password would not help.
    if (report.Outcome == EntryOutcome::UnsupportedMethod || report.Outcome == EntryOutcome::WrongPassword) {
        if (traits.StrongEncryption()) return "strong encryption is not supported";
        if (traits.UnreadableAes()) return "AES encryption without a valid AES field (method 99) is not supported";
    }
    switch (report.Outcome) {
    case EntryOutcome::UnsupportedMethod:
        // The name is added only when MethodName knows it. Method 8 gives "compression method 8
        // (Deflate) is not supported", while an unknown 200 gives just "compression method 200 is
        // not supported".
        return "compression method " + std::to_string(traits.method) +
               (MethodName(traits.method).rfind("method ", 0) == 0 ? "" : " (" + MethodName(traits.method) + ")") +
               " is not supported";
    case EntryOutcome::WrongPassword:
        // msgPasswordFailed marks a password that was tried and failed; any other code may mean
        // that none was given.
        return report.MessageId == archive::msgPasswordFailed ? "incorrect password, entry skipped"
                                                              : "incorrect password (or none given), entry skipped";
    case EntryOutcome::WriteFailed:
        // Refusals of ours say why; the system's reason is for what it refused.
        if (report.MessageId == archive::msgLinkOnTheWay || report.MessageId == archive::msgLinkAbsolute ||
            report.MessageId == archive::msgLinkOutside || report.MessageId == archive::msgLinkUnusable)
            return archive::MessageText(report.MessageId);
        // With no system code, as after a short write, the text ends at "file".
        return "cannot create or write the file" + (systemError != 0 ? ": " + HostErrorText(systemError) : "");
    case EntryOutcome::CrcMismatch: return archive::MessageText(archive::msgCrcCheckFailed);
    case EntryOutcome::DamagedData:
        if (report.MessageId != 0) return archive::MessageText(report.MessageId);
        return "the data cannot be decoded (the archive may be cut short)";
    default: break;
    }
    // Outcomes not handled above use the report's own message when it has text, before the fixed
    // defaults below.
    if (report.MessageId != 0) {
        const std::string text = archive::MessageText(report.MessageId);
        if (!text.empty()) return text;
    }
    switch (report.Outcome) {
    case EntryOutcome::MalformedHeader: return archive::MessageText(archive::msgInconsistentLocalHeader);
    case EntryOutcome::BeyondLimits: return archive::MessageText(archive::msgBeyondLimits);
    case EntryOutcome::ArchiveUnreadable: return "the archive could not be read";
    default: return "failed";
    }
}

} // namespace mx::unzip
