/*
 * Maps file-layer error codes to messages and raises EInOutError for any nonzero code; codes 2 to
 * 5 get words, any other reads as "I/O error" with its number, e.g. 32 gives "I/O error 32".
 */
#include "platform/Exception.h"

namespace mx {

std::string InOutErrorText(int errorCode) {
    switch (errorCode) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    default: return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode) : Exception(InOutErrorText(errorCode)), errorCode_(errorCode) {}

void CheckIo(int errorCode) {
    if (errorCode != 0) throw EInOutError(errorCode);
}

} // namespace mx
