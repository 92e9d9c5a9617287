// The RAR library the setup program carries. It reads no archive: every
// archive is answered as being of a format it does not know, so a caller
// falls back to its own handling. No handle is ever given out, so every call
// that takes one answers the same way whatever it is passed, NULL included.
#include <windows.h>

namespace {

// The library's answer for "not an archive this library can open".
constexpr int kUnknownFormat = 14;

} // namespace

// Only the fields up to the result are ever touched; the caller's structure
// continues with its comment buffer, which is left alone.
struct RarOpenArchiveData {
    char* arcName;
    UINT openMode;
    UINT openResult;
};

// Exported by name through Unrar.def, undecorated on every architecture.
extern "C" {

HANDLE WINAPI RAROpenArchive(RarOpenArchiveData* data) {
    if (data) data->openResult = kUnknownFormat;
    return nullptr;
}

int WINAPI RARCloseArchive(HANDLE) { return kUnknownFormat; }

int WINAPI RARReadHeader(HANDLE, void*) { return kUnknownFormat; }

int WINAPI RARProcessFile(HANDLE, int, char*, char*) { return kUnknownFormat; }

// The three setters have nothing to answer in this library's interface; they
// remember nothing, as there is never an open archive to apply them to.
void WINAPI RARSetChangeVolProc(HANDLE, void*) {}

void WINAPI RARSetProcessDataProc(HANDLE, void*) {}

void WINAPI RARSetPassword(HANDLE, char*) {}

} // extern "C"
