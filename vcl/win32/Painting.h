#pragma once
// How the controls look on a classic Windows desktop. The drawing functions
// take a device context and the control's rectangle in it; nothing here keeps
// a window or talks to the model's event handlers.
#include <map>
#include <string>
#include <tuple>

#include "vcl/StdControls.h"
#include "vcl/Types.h"

// After the model's headers: its constants share names with macros there.
#include "vcl/win32/GdiHandles.h"

namespace mx::vcl::win32 {

COLORREF ColorOf(TColor color);

// Fonts and pictures live as long as the back end; every paint reuses them.
class TGdiCache {
public:
    explicit TGdiCache(HINSTANCE instance) : instance_(instance) {}
    HFONT Font(const TFont& font);
    // The picture resource of that name: a bitmap, or else an icon; both null
    // when the program has neither.
    struct TPicture {
        TBitmapHandle bitmap;
        TIconHandle icon;
        int width = 0, height = 0;
    };
    const TPicture& Picture(const std::string& name);

private:
    HINSTANCE instance_;
    using TFontKey = std::tuple<std::string, int, bool, bool, int>;
    std::map<TFontKey, TFontHandle> fonts_;
    std::map<std::string, TPicture> pictures_;
};

// Text in the code page of the font's character set, so a byte above 0x7F
// shows the letter the form's author meant whatever the system's code page.
void DrawAnsiText(HDC dc, const std::string& text, RECT& rect, UINT format, std::uint8_t charset);
// Text as a disabled control shows it: engraved in the system's shadow and
// highlight colours.
void DrawDisabledText(HDC dc, const std::string& text, RECT rect, UINT format, std::uint8_t charset);

// One-pixel frame: first colour on the top and left, second on the bottom and right.
void Frame(HDC dc, RECT rect, COLORREF topLeft, COLORREF bottomRight);

// Graphic controls; rect is the control's rectangle in the device context.
void PaintGraphic(HDC dc, TControl& control, const RECT& rect, TGdiCache& cache);
// The background and bevel of a window that holds others.
void PaintContainer(HDC dc, TWinControl& control, const RECT& client);
void PaintCheckBox(HDC dc, TCheckBox& box, const RECT& client, bool pushed, bool focused, TGdiCache& cache);
// The glyph button of a directory box.
void PaintFolderButton(HDC dc, const RECT& rect, bool pushed, bool enabled);

// The window with its frame, as a 24-bit BMP file.
bool SaveWindowBitmap(HWND window, const std::string& path);

} // namespace mx::vcl::win32
