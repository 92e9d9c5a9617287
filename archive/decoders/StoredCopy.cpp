// Method 0: the packed bytes are the file. Each input chunk goes to the output
// writer as it is, with one progress report per chunk.
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {

void StoredCopy(DecoderIO& io) {
    RunCounters& c = io.Counters();
    while (c.PackedLeft > 0) {
        io.ReadInByte();
        if (io.InCount >= 1) {
            io.InPos = static_cast<std::uint16_t>(io.InCount);
            io.WriteBlock(io.InBuf, io.InCount);
            c.PackedLeft -= io.InCount;
            c.ArchiveLeft = WrappingSub(c.ArchiveLeft, io.InCount);
        } else {
            c.PackedLeft = 0;
        }
        io.ReportProgress(io.PackedRead(), io.Entry().PackedSize, false, io.Progress.TotalPacked);
    }
}

} // namespace mx::archive
