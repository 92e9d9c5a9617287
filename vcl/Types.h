#pragma once
// The small vocabulary the window's controls share: colours, fonts, mouse
// buttons, shift states and the event signatures handlers are bound with.
#include <cstdint>
#include <functional>
#include <string>

namespace mx::vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

// 0x00BBGGRR, or a system colour: 0x80000000 | the system's colour index.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clWindow = 0x80000005;

inline constexpr std::uint8_t csAnsi = 0;
inline constexpr std::uint8_t csDefault = 1;
inline constexpr std::uint8_t csRussian = 204;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    std::uint8_t Charset = csDefault;
    bool operator==(const TFont&) const = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;

// Virtual-key codes the window reacts to.
inline constexpr std::uint16_t vkReturn = 13;
inline constexpr std::uint16_t vkEscape = 27;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

} // namespace mx::vcl
