#include "platform/NameText.h"

#include <array>
#include <cstdint>

#include "platform/Utf8.h"
#include "platform/posix/OemToAnsiTable.h"

namespace mx::platform {

namespace {

// Code page 1252's row 0x80 to 0x9F as Wine maps it to Unicode; the five bytes
// 1252 leaves undefined stand for the control characters of the same value.
constexpr std::array<std::uint16_t, 32> kCp1252Row80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Printable ASCII maps to itself, so most names need no conversion: a run over
// thousands of entries converts each name once.
bool PrintableAscii(const std::string& text) {
    static const bool identity = [] {
        for (int c = 0x20; c < 0x7F; ++c)
            if (posix::kOem437ToAnsi1252[c] != c) return false;
        return true;
    }();
    if (!identity) return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

std::string NameFromOem(const std::string& text) {
    if (PrintableAscii(text)) return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const std::uint8_t ansi = posix::kOem437ToAnsi1252[static_cast<unsigned char>(c)];
        AppendUtf8(out, ansi >= 0x80 && ansi < 0xA0 ? kCp1252Row80[ansi - 0x80] : ansi);
    }
    return out;
}

std::string NameFromUtf8(const std::string& text) {
    if (IsAscii(text)) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += '_';
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

} // namespace mx::platform
