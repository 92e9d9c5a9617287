#pragma once
// mxunzip's listings: -l (sizes, date, name), -v (with method, ratio, CRC
// and the archive's comment) and -Z1 (names only), of the entries the
// component's ChooseEntry takes.
#include <string>

#include "archive/UnZIP.h"
#include "mxunzip/CommandLine.h"

namespace mx::unzip {

struct Console;

// Lists the archive the component is set to; the exit status, as -t would
// give it for a directory that could not be read whole.
int ListArchive(archive::TUnZIP& z, Mode mode, const std::string& archiveName, Console& console);

} // namespace mx::unzip
