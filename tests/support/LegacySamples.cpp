#include "tests/support/LegacySamples.h"

#include <random>

namespace mx::test {

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string SampleText(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the",      "archive", "entry", "of",     "and",   "window", "dictionary",
                                         "to",       "a",       "code",  "string", "match", "length", "distance",
                                         "follower", "set",     "tree",  "in",     "is",    "byte",   "Merovex"};
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[random() % (sizeof kWords / sizeof kWords[0])];
        unsigned r = random() % 16;
        s += r == 0 ? ".\r\n" : (r == 1 ? ", " : " ");
    }
    s.resize(size);
    return s;
}

std::vector<LegacySample> LegacySamples() {
    std::vector<LegacySample> samples;
    samples.push_back({"empty", ""});
    samples.push_back({"one byte", "A"});
    samples.push_back({"one DLE byte", "\x90"});
    samples.push_back({"text 60 KB", SampleText(60000, 1)});
    samples.push_back({"random 30 KB", RandomBytes(30000, 2)});

    // Little-endian counters with some noise: binary with short repeats.
    std::string binary;
    std::mt19937 random(3);
    for (std::uint32_t i = 0; binary.size() < 50000; ++i) {
        std::uint32_t v = i * 7 + (random() % 4 == 0 ? random() % 256 : 0);
        for (int k = 0; k < 4; ++k)
            binary.push_back(static_cast<char>(v >> (8 * k) & 0xFF));
    }
    samples.push_back({"binary 50 KB", binary});

    // Runs of every length up to well past the longest match of every method.
    std::string runs;
    for (int length = 1; length <= 700; length += 37)
        runs.append(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
    runs.append(5000, '\0');
    samples.push_back({"runs", runs});

    std::string dle;
    for (int i = 0; i < 3000; ++i)
        dle += i % 7 == 0 ? std::string("\x90\x90\x90", 3) : std::string(1, static_cast<char>(0x90 ^ (i & 3)));
    samples.push_back({"DLE bytes", dle});

    for (std::size_t size : {4095u, 4096u, 4097u, 8191u, 8192u, 8193u}) {
        // Text whose second half repeats a block from just inside or just outside
        // the dictionary's reach.
        std::string s = SampleText(size / 2, static_cast<std::uint32_t>(size));
        s += s.substr(0, size - s.size());
        samples.push_back({"dictionary edge " + std::to_string(size), s});
    }
    for (std::size_t distance : {4095u, 4096u, 4097u, 8191u, 8192u, 8193u}) {
        // A random block repeated from exactly this far back: only a match of
        // that distance can shorten it.
        std::string s = RandomBytes(distance, static_cast<std::uint32_t>(distance));
        s += s.substr(0, 600);
        samples.push_back({"repeat from " + std::to_string(distance) + " back", s});
    }
    samples.push_back({"text 300 KB", SampleText(300000, 4) + RandomBytes(20000, 5)});
    return samples;
}

} // namespace mx::test
