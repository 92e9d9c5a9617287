// Windows keeps no journal: the real services leave their own traces.
#include "platform/Journal.h"

namespace mx::platform {

void JournalAppend(std::string) {}

std::vector<std::string> TakeJournal() { return {}; }

} // namespace mx::platform
