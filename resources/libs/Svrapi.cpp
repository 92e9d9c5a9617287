// The server library the setup program writes on the Windows 95 family, in
// the shape of that family's share interface (16-bit levels and buffer
// sizes). It serves no shares: listing them or asking about one answers
// "not supported", with nothing read into the caller's buffer.
#include <windows.h>

namespace {

constexpr unsigned kNotSupported = ERROR_NOT_SUPPORTED;

} // namespace

extern "C" {

unsigned WINAPI NetShareEnum(const char*, short, char*, unsigned short, unsigned short* entriesRead,
                             unsigned short* totalEntries) {
    if (entriesRead) *entriesRead = 0;
    if (totalEntries) *totalEntries = 0;
    return kNotSupported;
}

unsigned WINAPI NetShareGetInfo(const char*, const char*, short, char*, unsigned short, unsigned short* totalBytes) {
    if (totalBytes) *totalBytes = 0;
    return kNotSupported;
}

} // extern "C"
