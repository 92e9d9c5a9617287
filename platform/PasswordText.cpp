/*
 * Builds the password byte forms to try, with the typed form first; ASCII text has the same bytes
 * in every listed code page, so it is returned alone.
 */
#include "platform/PasswordText.h"

#include <algorithm>

#include "platform/Utf8.h"

namespace mx::platform {

std::vector<std::string> PasswordForms(const std::string& typed) {
    std::vector<std::string> forms{typed};
    if (IsAscii(typed)) return forms;
    for (const std::string& form : backend::OtherPasswordForms(typed))
        if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    return forms;
}

} // namespace mx::platform
