#include "archive/Messages.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

// Not written yet: reported as an unsupported method.
void InflateEntry(DecoderIO& io) { io.RaiseError(msgUnsupportedMethod); }

} // namespace mx::archive
