// Program start of the setup wizard. COM is initialised for the window's thread
// because the shell links are written through it.
#include <objbase.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CoInitialize(nullptr);
    // The wizard window is not built yet; the program starts and ends cleanly.
    CoUninitialize();
    return 0;
}
