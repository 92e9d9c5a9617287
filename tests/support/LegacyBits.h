#pragma once
// Builds bit streams for the legacy decoders' tests by hand: fields go in least
// significant bit first, Shannon-Fano codes highest bit first, as the decoders
// read them.
#include <cstdint>
#include <string>

namespace mx::test {

class LegacyBits {
public:
    // value's low count bits, lowest first.
    LegacyBits& Bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (value >> i & 1u) current_ = static_cast<std::uint8_t>(current_ | (1u << used_));
            if (++used_ == 8) Flush();
        }
        return *this;
    }
    // A tree code of length bits, highest bit first.
    LegacyBits& Code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            Bits(code >> i & 1u, 1);
        return *this;
    }
    LegacyBits& Byte(std::uint8_t b) { return Bits(b, 8); }
    LegacyBits& Bytes(const std::string& s) {
        for (char c : s)
            Byte(static_cast<std::uint8_t>(c));
        return *this;
    }
    // The stream so far, the last byte padded with zero bits.
    std::string Str() const {
        std::string s = out_;
        if (used_ > 0) s.push_back(static_cast<char>(current_));
        return s;
    }

private:
    void Flush() {
        out_.push_back(static_cast<char>(current_));
        current_ = 0;
        used_ = 0;
    }
    std::string out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

} // namespace mx::test
