#pragma once
// Owners for the system handles the back end holds: each frees its handle
// exactly once, so no window, font, bitmap or device context outlives the
// object that made it, whatever path a paint or a handler leaves by.
#include <utility>

#include <windows.h>

namespace mx::vcl::win32 {

template <class Handle, class Free> class TOwned {
public:
    TOwned() = default;
    explicit TOwned(Handle handle) : handle_(handle) {}
    ~TOwned() { Reset(); }
    TOwned(TOwned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    TOwned& operator=(TOwned&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    TOwned(const TOwned&) = delete;
    TOwned& operator=(const TOwned&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    void Reset(Handle handle = Handle{}) {
        if (handle_) Free{}(handle_);
        handle_ = handle;
    }
    // Forgets the handle without freeing it: the system freed it already.
    void Forget() { handle_ = Handle{}; }

private:
    Handle handle_{};
};

struct TGdiObjectFree {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct TIconFree {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct TWindowFree {
    void operator()(HWND window) const { DestroyWindow(window); }
};
struct TDCFree {
    void operator()(HDC dc) const { DeleteDC(dc); }
};

using TFontHandle = TOwned<HFONT, TGdiObjectFree>;
using TBitmapHandle = TOwned<HBITMAP, TGdiObjectFree>;
using TBrushHandle = TOwned<HBRUSH, TGdiObjectFree>;
using TPenHandle = TOwned<HPEN, TGdiObjectFree>;
using TIconHandle = TOwned<HICON, TIconFree>;
using TWindowHandle = TOwned<HWND, TWindowFree>;
using TMemoryDCHandle = TOwned<HDC, TDCFree>;

// Selects an object into a device context for one scope.
class TSelected {
public:
    TSelected(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
    ~TSelected() {
        if (old_) SelectObject(dc_, old_);
    }
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The device context state of one scope: clipping, colours, modes.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TSavedDC() { RestoreDC(dc_, saved_); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

class TPaintScope {
public:
    explicit TPaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &ps_); }
    ~TPaintScope() { EndPaint(window_, &ps_); }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;
    HDC DC() const { return dc_; }
    const RECT& Dirty() const { return ps_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

class TWindowDC {
public:
    explicit TWindowDC(HWND window, bool wholeWindow = false)
        : window_(window), dc_(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC DC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An off-screen surface compatible with a device context: painting goes there
// first and reaches the screen in one copy, so moving controls do not flicker.
class TBackBuffer {
public:
    TBackBuffer(HDC like, int width, int height)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(CreateCompatibleBitmap(like, width > 0 ? width : 1, height > 0 ? height : 1)),
          select_(dc_.Get(), bitmap_.Get()) {}
    HDC DC() const { return dc_.Get(); }
    bool Valid() const { return dc_ && bitmap_; }

private:
    TMemoryDCHandle dc_;
    TBitmapHandle bitmap_;
    TSelected select_;
};

} // namespace mx::vcl::win32
