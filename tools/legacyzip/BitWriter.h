#pragma once
// Writes bit streams the way every ZIP method reads them: fields enter least
// significant bit first, Huffman and Shannon-Fano codes highest bit first. The
// legacy writer packs its streams with it, and the decoders' tests build theirs
// by hand with it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mx::legacyzip {

class BitWriter {
public:
    // value's low count bits, lowest first (bits beyond value's 32 are zeros).
    BitWriter& Put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            PutBit(i < 32 ? value >> i & 1u : 0u);
        return *this;
    }
    // A code of length bits, highest bit first.
    BitWriter& Code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            PutBit(code >> i & 1u);
        return *this;
    }
    BitWriter& Byte(std::uint8_t b) { return Put(b, 8); }
    BitWriter& Bytes(const std::string& s) {
        for (char c : s)
            Byte(static_cast<std::uint8_t>(c));
        return *this;
    }
    // Zero bits up to the next byte boundary.
    BitWriter& AlignToByte() {
        while (used_ != 0)
            PutBit(0);
        return *this;
    }
    std::size_t BitCount() const { return out_.size() * 8 + static_cast<std::size_t>(used_); }
    // The stream so far, its last byte padded with zero bits.
    std::string Str() const {
        std::string s = out_;
        if (used_ > 0) s.push_back(static_cast<char>(current_));
        return s;
    }

private:
    void PutBit(std::uint32_t bit) {
        current_ = static_cast<std::uint8_t>(current_ | bit << used_);
        if (++used_ == 8) {
            out_.push_back(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    std::string out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

} // namespace mx::legacyzip
