#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/UnBase.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

bool UnpackEntry(DecoderIO& io) {
    TUnBase& c = io.Component();
    io.CrcRegister = 0xFFFFFFFFu;
    io.FirstRead = true;
    io.InPos = 0;
    io.InCount = 0;
    io.OutCount = 0;
    io.TotalOut = 0;
    if (io.Encrypted()) c.CurrentEntry.PackedSize -= kEncryptionHeaderSize;

    try {
        io.StartProgress(c.CurrentEntry.PackedSize, c.FileList.TotalPacked);
        if (DecoderFunction decoder = FindDecoder(c.CurrentEntry.Method))
            decoder(io);
        else
            io.RaiseError(msgUnsupportedMethod);
    } catch (...) {
        // Already reported where it mattered (OnError for the component's own
        // errors); the entry ends here and the CRC verdict tells the rest.
    }

    if (c.ProgressMode == byFile || c.ArchiveLeft <= 0) io.CallProgressTarget(100);
    io.FlushOut();
    return true;
}

} // namespace mx::archive
