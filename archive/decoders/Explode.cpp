#include "archive/Messages.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

// Not written yet: reported as an unsupported method.
void Explode(DecoderIO& io) { io.RaiseError(msgUnsupportedMethod); }

} // namespace mx::archive
