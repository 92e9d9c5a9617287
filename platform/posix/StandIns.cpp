#include "platform/posix/StandIns.h"

namespace mx::platform::posix {

namespace {

// U+F000 + c for c below 0x80, in UTF-8: EF, 80 + the top bit of c, 80 + the rest.
constexpr unsigned char kLead = 0xEF;

std::string StandIn(char c) {
    const auto code = static_cast<unsigned char>(c);
    return {static_cast<char>(kLead), static_cast<char>(0x80 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

bool TakesStandIn(char c) { return c == ':' || c == '\\'; }
bool EndTakesStandIn(char c) { return c == '.' || c == ' '; }

// The character a stand-in at name[at] stands for, or 0.
char StoodFor(std::string_view name, std::size_t at) {
    if (at + 3 > name.size() || static_cast<unsigned char>(name[at]) != kLead) return 0;
    const auto second = static_cast<unsigned char>(name[at + 1]), third = static_cast<unsigned char>(name[at + 2]);
    if ((second & 0xFE) != 0x80 || (third & 0xC0) != 0x80) return 0;
    const char c = static_cast<char>(((second & 1) << 6) | (third & 0x3F));
    return TakesStandIn(c) || EndTakesStandIn(c) ? c : 0;
}

std::string NameWithout(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        if (const char c = StoodFor(name, at)) {
            out += c;
            at += 3;
        } else {
            out += name[at++];
        }
    }
    if (out == "." || out == "..") return std::string(name);
    return out;
}

} // namespace

std::string WithStandIns(std::string_view name) {
    // The folder itself and its parent are no names of their own: a path
    // the user gives resolves them.
    if (name == "." || name == "..") return std::string(name);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (TakesStandIn(c) || (i + 1 == name.size() && EndTakesStandIn(c)))
            out += StandIn(c);
        else
            out += c;
    }
    return out;
}

std::string WithoutStandIns(const std::string& hostPath) {
    if (hostPath.find(static_cast<char>(kLead)) == std::string::npos) return hostPath;
    std::string out;
    out.reserve(hostPath.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = hostPath.find('/', start);
        out += NameWithout(std::string_view(hostPath).substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return out;
        out += '/';
        start = end + 1;
    }
}

} // namespace mx::platform::posix
