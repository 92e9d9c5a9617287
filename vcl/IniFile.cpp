/*
 * Writes one key through the platform's profile call and raises, naming the file, when the write
 * fails.
 */
#include "vcl/IniFile.h"

#include "platform/Profile.h"
#include "vcl/Exceptions.h"

namespace mx::vcl {

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!platform::WriteProfileString(fileName_, section, key, value))
        throw EIniFileException("Unable to write to " + fileName_);
}

} // namespace mx::vcl
