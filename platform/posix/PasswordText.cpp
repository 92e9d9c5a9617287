// The C library's iconv converts: it knows every code page a Windows system
// may have typed a password in.
#include "platform/PasswordText.h"

#include <iconv.h>

#include "platform/Utf8.h"

namespace mx::platform {

namespace {

// text in another code page; empty when iconv cannot convert all of it.
std::string Convert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = text;
    std::string out(text.size() * 4 + 16, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t result = iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::vector<std::string> backend::OtherPasswordForms(const std::string& typed) {
    // A terminal here types UTF-8; anything else was most likely Latin-1's kin.
    const std::string utf8 = IsUtf8(typed) ? typed : Convert(typed, "UTF-8", "CP1252");
    std::vector<std::string> forms{utf8};
    for (const char* page : {"CP437", "CP850", "CP1252"})
        forms.push_back(Convert(utf8, page, "UTF-8"));
    return forms;
}

} // namespace mx::platform
