/*
 * Draws the window's controls with GDI. PaintGraphic clips to one control's rectangle and picks a
 * painter by kind. PaintContainer, PaintCheckBox and PaintFolderButton draw the windowed parts,
 * and SaveWindowBitmap writes a window's pixels to a bitmap file. Fonts and resource pictures are
 * made once and kept in TGdiCache, and painters borrow their handles. Text in the controls' 8-bit
 * encoding is widened with the code page of the font's charset before drawing, and each selection
 * or DC change is undone by a scope object.
 */
#include "vcl/win32/Painting.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace mx::vcl::win32 {
namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color) {
    // ExtTextOut with an opaque rectangle fills without making a brush.
    const COLORREF old = SetBkColor(dc, color);
    // The background colour is restored afterwards, so callers' text drawing is unaffected.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

UINT CodePageOf(std::uint8_t charset) {
    CHARSETINFO info{};
    // With TCI_SRCCHARSET, the charset value itself is passed in the pointer argument. An unknown
    // charset falls back to the system's ANSI code page.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(charset)), &info, TCI_SRCCHARSET))
        return info.ciACP;
    return CP_ACP;
}

std::wstring Widen(const std::string& text, std::uint8_t charset) {
    if (text.empty()) return {};
    const UINT codePage = CodePageOf(charset);
    const int size = static_cast<int>(text.size());
    // The first call only measures the wide length, and the second call fills a string of that
    // size.
    int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    // If the text cannot be converted, each byte is widened on its own instead.
    if (length <= 0) return std::wstring(text.begin(), text.end());
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

void PaintLabel(HDC dc, TLabel& label, const RECT& rect, TGdiCache& cache) {
    // A transparent label leaves whatever lies behind it in place.
    if (!label.Transparent()) Fill(dc, rect, ColorOf(label.Color()));
    TSelected font(dc, cache.Font(label.Font()));
    SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_LEFT | DT_EXPANDTABS | (label.WordWrap() ? DT_WORDBREAK : 0);
    // A disabled label is drawn embossed in system colours and ignores the font colour.
    if (!label.Enabled()) {
        DrawDisabledText(dc, label.Caption(), rect, format, label.Font().Charset);
        return;
    }
    SetTextColor(dc, ColorOf(label.Font().Color));
    RECT r = rect;
    DrawAnsiText(dc, label.Caption(), r, format, label.Font().Charset);
}

// The bottom-left pixel's colour is the one that lets the background through,
// as the picture's author expects of a transparent picture.
void MaskedBlit(HDC dc, HDC source, int x, int y, int width, int height) {
    // The colour of the bottom-left pixel is taken as the key colour.
    const COLORREF key = GetPixel(source, 0, height - 1);
    TMemoryDCHandle maskDC(CreateCompatibleDC(dc));
    TBitmapHandle mask(CreateBitmap(width, height, 1, 1, nullptr));
    // If the mask cannot be made, the picture is copied opaque instead of not drawn at all.
    if (!maskDC || !mask) {
        BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
        return;
    }
    TSelected selectMask(maskDC.Get(), mask.Get());
    const COLORREF oldBack = SetBkColor(source, key);
    // Copying colour to monochrome turns pixels of the source's background colour (the key) white
    // and all others black.
    BitBlt(maskDC.Get(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBack);
    const COLORREF textColor = SetTextColor(dc, RGB(0, 0, 0));
    // These colours make the mask's white expand to all ones and its black to zero in the colour
    // blit below.
    const COLORREF backColor = SetBkColor(dc, RGB(255, 255, 255));
    // The steps are destination XOR source, then AND mask, then XOR source again. Where the mask
    // is white the destination comes back unchanged; where it is black only the source remains.
    BitBlt(dc, x, y, width, height, source, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, width, height, maskDC.Get(), 0, 0, SRCAND);
    BitBlt(dc, x, y, width, height, source, 0, 0, SRCINVERT);
    SetTextColor(dc, textColor);
    SetBkColor(dc, backColor);
}

void PaintImage(HDC dc, TImage& image, const RECT& rect, TGdiCache& cache) {
    if (image.Picture().empty()) return;
    // A picture is drawn at its own size from the rectangle's top-left. PaintGraphic's clip cuts
    // off any overflow.
    const auto& picture = cache.Picture(image.Picture());
    if (picture.icon) {
        DrawIconEx(dc, rect.left, rect.top, picture.icon.Get(), picture.width, picture.height, 0, nullptr, DI_NORMAL);
        return;
    }
    if (!picture.bitmap) return;
    TMemoryDCHandle source(CreateCompatibleDC(dc));
    if (!source) return;
    // The bitmap must be selected into a memory DC to be blitted. The scope deselects it before
    // the DC is freed.
    TSelected select(source.Get(), picture.bitmap.Get());
    if (image.Transparent())
        MaskedBlit(dc, source.Get(), rect.left, rect.top, picture.width, picture.height);
    else
        BitBlt(dc, rect.left, rect.top, picture.width, picture.height, source.Get(), 0, 0, SRCCOPY);
}

void PaintBevel(HDC dc, TBevel& bevel, const RECT& rect) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const bool lowered = bevel.Style() == TBevelStyle::bsLowered;
    // For a lowered bevel the shadow is on the top-left and the highlight on the bottom-right. A
    // raised bevel swaps them.
    const COLORREF first = lowered ? shadow : highlight;
    const COLORREF second = lowered ? highlight : shadow;
    if (bevel.Shape() == TBevelShape::bsBox) {
        Frame(dc, rect, first, second);
        return;
    }
    // An etched (or embossed) frame: two rings one pixel apart.
    Frame(dc, {rect.left + 1, rect.top + 1, rect.right, rect.bottom}, second, second);
    Frame(dc, {rect.left, rect.top, rect.right - 1, rect.bottom - 1}, first, first);
}

void PaintGauge(HDC dc, TGauge& gauge, const RECT& rect, TGdiCache& cache) {
    // The frame uses the gauge's Color on all four sides. The bar and figure use the inner area.
    Frame(dc, rect, ColorOf(gauge.Color()), ColorOf(gauge.Color()));
    RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (inner.right <= inner.left || inner.bottom <= inner.top) return;
    Fill(dc, inner, ColorOf(gauge.BackColor));
    // The arithmetic is done in 64 bits, so large ranges cannot overflow the products.
    const long long range = static_cast<long long>(gauge.MaxValue) - gauge.MinValue;
    const long long done = static_cast<long long>(gauge.Progress()) - gauge.MinValue;
    const long long width = inner.right - inner.left;
    // For example, an inner width of 100 with Min 0, Max 200 and Progress 50 gives filled 25. An
    // empty or reversed range draws no bar.
    const int filled = range > 0 ? static_cast<int>(std::clamp(width * done / range, 0LL, width)) : 0;
    RECT bar{inner.left, inner.top, inner.left + filled, inner.bottom};
    Fill(dc, bar, ColorOf(gauge.ForeColor));
    if (!gauge.ShowText) return;

    const int percent = range > 0 ? static_cast<int>(std::clamp(done * 100 / range, 0LL, 100LL)) : 0;
    char text[8];
    // The percentage is clamped to 0..100, so "100%" plus its terminator always fits in the
    // buffer.
    std::snprintf(text, sizeof text, "%d%%", percent);
    TSelected font(dc, cache.Font(gauge.Font()));
    SetBkMode(dc, TRANSPARENT);
    // The figure reads in the opposite colour where the bar lies under it.
    const RECT rest{bar.right, inner.top, inner.right, inner.bottom};
    const std::pair<RECT, COLORREF> parts[] = {{bar, ColorOf(gauge.BackColor)}, {rest, ColorOf(gauge.ForeColor)}};
    for (const auto& [clip, color] : parts) {
        if (clip.right <= clip.left) continue;
        // Each part gets its own saved DC, so one part's clip and colour do not leak into the
        // next.
        TSavedDC saved(dc);
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        SetTextColor(dc, color);
        RECT r = inner;
        // Both passes centre the same text on the whole inner area. Only the clip differs, so the
        // figure changes colour exactly at the bar's edge.
        DrawAnsiText(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, gauge.Font().Charset);
    }
}

void PaintSpeedButton(HDC dc, TRxSpeedButton& button, const RECT& rect, TGdiCache& cache) {
    // Drawn without a face of its own: the picture behind shows through.
    RECT edge = rect;
    const bool down = button.Pressed();
    // The released button gets a soft raised edge, and the pushed one gets a sunken edge.
    DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (down ? 0 : BF_SOFT));
    RECT text = rect;
    InflateRect(&text, -2, -2);
    // When pushed, the caption moves down-right one pixel, as if pressed in.
    if (down) OffsetRect(&text, 1, 1);
    TSelected font(dc, cache.Font(button.Font()));
    SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (!button.Enabled()) {
        DrawDisabledText(dc, button.Caption(), text, format, button.Font().Charset);
        return;
    }
    SetTextColor(dc, ColorOf(button.Font().Color));
    DrawAnsiText(dc, button.Caption(), text, format, button.Font().Charset);
}

} // namespace

COLORREF ColorOf(TColor color) {
    // A system colour keeps its index in the low byte. Any other value drops its top byte and is
    // used as the RGB value directly.
    if ((color & 0xFF000000u) == 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFFu));
    return color & 0x00FFFFFFu;
}

HFONT TGdiCache::Font(const TFont& font) {
    // Colour is not part of the key, because it is set on the DC at draw time, so one font serves
    // every colour.
    TFontKey key{font.Name, font.Height, font.Bold, font.Italic, font.Charset};
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.Get();
    LOGFONTA logFont{};
    logFont.lfHeight = font.Height;
    logFont.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = font.Italic ? TRUE : FALSE;
    logFont.lfCharSet = font.Charset;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Face names longer than the LOGFONT field are cut to fit.
    lstrcpynA(logFont.lfFaceName, font.Name.c_str(), LF_FACESIZE);
    HFONT handle = CreateFontIndirectA(&logFont);
    // The cache owns the handle. Callers only borrow it and must not free it.
    fonts_.emplace(std::move(key), TFontHandle(handle));
    return handle;
}

const TGdiCache::TPicture& TGdiCache::Picture(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    TPicture picture;
    // The name is tried as a bitmap resource first, then as an icon of the system's icon size.
    picture.bitmap.Reset(
        static_cast<HBITMAP>(LoadImageA(instance_, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (picture.bitmap) {
        BITMAP info{};
        GetObjectA(picture.bitmap.Get(), sizeof info, &info);
        picture.width = info.bmWidth;
        picture.height = info.bmHeight;
    } else {
        picture.icon.Reset(static_cast<HICON>(LoadImageA(instance_, name.c_str(), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
        picture.width = GetSystemMetrics(SM_CXICON);
        picture.height = GetSystemMetrics(SM_CYICON);
    }
    // A name that loads as neither is cached too, with both handles empty, so it is not looked up
    // again and draws nothing.
    return pictures_.emplace(name, std::move(picture)).first->second;
}

void DrawAnsiText(HDC dc, const std::string& text, RECT& rect, UINT format, std::uint8_t charset) {
    const std::wstring wide = Widen(text, charset);
    // The rectangle is passed by reference because DT_CALCRECT writes the measured size back into
    // it.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format);
}

void DrawDisabledText(HDC dc, const std::string& text, RECT rect, UINT format, std::uint8_t charset) {
    // The highlight copy is drawn one pixel down-right, then the shadow copy at the true place,
    // which gives the engraved disabled look.
    OffsetRect(&rect, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT r = rect;
    DrawAnsiText(dc, text, r, format, charset);
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawAnsiText(dc, text, rect, format, charset);
}

void Frame(HDC dc, RECT rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    // Each edge is a one-pixel strip. The right and bottom strips are drawn last, so the top-right
    // and bottom-left corners take bottomRight.
    Fill(dc, {rect.left, rect.top, rect.right, rect.top + 1}, topLeft);
    Fill(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
    Fill(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
    Fill(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
}

void PaintGraphic(HDC dc, TControl& control, const RECT& rect, TGdiCache& cache) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    // The saved DC removes the clip again when painting this control is done.
    TSavedDC saved(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    switch (control.Kind()) {
    case TControlKind::Label:
    case TControlKind::RxLabel: PaintLabel(dc, static_cast<TLabel&>(control), rect, cache); break;
    case TControlKind::Image: PaintImage(dc, static_cast<TImage&>(control), rect, cache); break;
    case TControlKind::Bevel: PaintBevel(dc, static_cast<TBevel&>(control), rect); break;
    case TControlKind::Gauge: PaintGauge(dc, static_cast<TGauge&>(control), rect, cache); break;
    case TControlKind::SpeedButton: PaintSpeedButton(dc, static_cast<TRxSpeedButton&>(control), rect, cache); break;
    // Kinds without a painter here draw nothing.
    default: break;
    }
}

void PaintContainer(HDC dc, TWinControl& control, const RECT& client) {
    Fill(dc, client, ColorOf(control.Color()));
    if (control.Kind() != TControlKind::Panel) return;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    switch (static_cast<TPanel&>(control).BevelOuter()) {
    // A raised panel has its highlight at the top-left, and a lowered panel has its shadow there.
    case TBevelCut::bvRaised: Frame(dc, client, highlight, shadow); break;
    case TBevelCut::bvLowered: Frame(dc, client, shadow, highlight); break;
    case TBevelCut::bvNone: break;
    }
}

void PaintCheckBox(HDC dc, TCheckBox& box, const RECT& client, bool pushed, bool focused, TGdiCache& cache) {
    Fill(dc, client, ColorOf(box.Color()));
    constexpr int kBox = 13;
    // The 13-pixel box is centred vertically. For example, a client 17 pixels tall puts it 2
    // pixels down.
    const int top = client.top + (client.bottom - client.top - kBox) / 2;
    RECT square{client.left, top, client.left + kBox, top + kBox};
    UINT state = DFCS_BUTTONCHECK;
    if (box.Checked()) state |= DFCS_CHECKED;
    if (pushed) state |= DFCS_PUSHED;
    if (!box.Enabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &square, DFC_BUTTON, state);
    if (box.Caption().empty()) return;

    TSelected font(dc, cache.Font(box.Font()));
    SetBkMode(dc, TRANSPARENT);
    // The caption starts four pixels right of the box and may use the rest of the client area.
    RECT text{square.right + 4, client.top, client.right, client.bottom};
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    if (!box.Enabled()) {
        DrawDisabledText(dc, box.Caption(), text, format, box.Font().Charset);
    } else {
        SetTextColor(dc, ColorOf(box.Font().Color));
        RECT r = text;
        DrawAnsiText(dc, box.Caption(), r, format, box.Font().Charset);
    }
    if (focused) {
        RECT measure = text;
        // DT_CALCRECT only measures here, so the focus ring can hug the text rather than the whole
        // client area.
        DrawAnsiText(dc, box.Caption(), measure, format | DT_CALCRECT, box.Font().Charset);
        const int height = measure.bottom - measure.top;
        RECT ring{text.left - 1, text.top + (text.bottom - text.top - height) / 2 - 1, measure.right + 1, 0};
        ring.bottom = ring.top + height + 2;
        SetTextColor(dc, RGB(0, 0, 0));
        // Fixed black and white give the dotted ring the same look whatever caption colour was set
        // above.
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &ring);
    }
}

void PaintFolderButton(HDC dc, const RECT& rect, bool pushed, bool enabled) {
    RECT face = rect;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // A closed folder, 14 by 11 pixels, with its tab at the top left.
    const int x = rect.left + (rect.right - rect.left - 14) / 2 + (pushed ? 1 : 0);
    const int y = rect.top + (rect.bottom - rect.top - 11) / 2 + (pushed ? 1 : 0);
    TPenHandle outline(CreatePen(PS_SOLID, 1, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNSHADOW)));
    TBrushHandle body(CreateSolidBrush(enabled ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNFACE)));
    TSelected pen(dc, outline.Get());
    TSelected brush(dc, body.Get());
    // The tab runs from x+1 to x+5 along the top row, and the body spans 14 by 9 pixels below it.
    const POINT shape[] = {{x, y + 2},      {x + 1, y + 1},   {x + 5, y + 1}, {x + 6, y + 2},
                           {x + 13, y + 2}, {x + 13, y + 10}, {x, y + 10}};
    Polygon(dc, shape, static_cast<int>(std::size(shape)));
    if (enabled) {
        TPenHandle light(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
        TSelected lightPen(dc, light.Get());
        // A white line inside the folder gives it a lit edge, but only when the button is enabled.
        MoveToEx(dc, x + 1, y + 4, nullptr);
        LineTo(dc, x + 13, y + 4);
    }
}

bool SaveWindowBitmap(HWND window, const std::string& path) {
    RECT bounds{};
    if (!GetWindowRect(window, &bounds)) return false;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0) return false;
    // This takes the whole window's DC, so the frame and caption bar are captured too.
    TWindowDC source(window, true);
    if (!source.DC()) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as the file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TBitmapHandle dib(CreateDIBSection(source.DC(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    TMemoryDCHandle memory(CreateCompatibleDC(source.DC()));
    // Without pixel memory there is nothing to write.
    if (!dib || !memory || !bits) return false;
    {
        TSelected select(memory.Get(), dib.Get());
        if (!BitBlt(memory.Get(), 0, 0, width, height, source.DC(), 0, 0, SRCCOPY)) return false;
        // GdiFlush makes sure the blit has reached the DIB before its bits are read.
        GdiFlush();
    }
    // Rows are padded to four bytes. For example, a width of 101 gives 303 bytes, which rounds up
    // to 304.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow straight after the two headers, since a 24-bit bitmap has no palette.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    info.bmiHeader.biSizeImage = imageSize;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), imageSize);
    // The stream's state reports whether every write succeeded.
    return static_cast<bool>(out);
}

} // namespace mx::vcl::win32
