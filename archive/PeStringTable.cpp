#include "archive/PeStringTable.h"

#include "platform/File.h"

namespace mx::archive {

// Placeholder until the resource reader lands: no file is taken for a PE image.
bool PeStringTable::Open(platform::File&) { return false; }

std::string PeStringTable::Load(std::uint32_t, std::size_t) const { return {}; }

} // namespace mx::archive
