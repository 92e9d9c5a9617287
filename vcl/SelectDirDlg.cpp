/*
 * Asks the back end for a folder. Directory changes only when one is chosen.
 */
#include "vcl/SelectDirDlg.h"

#include "vcl/Backend.h"

namespace mx::vcl {

bool TSelectDirDlg::Execute() {
    auto chosen = Backend().SelectFolder(Directory);
    if (!chosen) return false;
    Directory = *chosen;
    return true;
}

} // namespace mx::vcl
