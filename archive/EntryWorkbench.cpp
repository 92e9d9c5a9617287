#include "archive/EntryWorkbench.h"

#include "archive/decoders/DecoderIO.h"
#include "platform/File.h"
#include "platform/Interrupts.h"

namespace mx::archive {

struct EntryWorkbench::Parts {
    Parts(EntryOutput& out, bool replace) : sink(out), replaceWhole(replace) {}
    EntryOutput& sink;
    bool replaceWhole;
    platform::RemovalSlot removal; // the bench's temporary file, removed on an interrupt
    CheckedFolder checkedFolder;   // the last folder found free of links
    platform::File archive;
    platform::File memory; // packed bytes read along
    platform::File output;
    RunCounters counters;
    DecoderIO fileIo{counters, archive, sink};
    DecoderIO memoryIo{counters, memory, sink};
};

EntryWorkbench::EntryWorkbench(EntryOutput& sink, bool replaceWhole)
    : parts_(std::make_unique<Parts>(sink, replaceWhole)) {}
EntryWorkbench::~EntryWorkbench() = default;

bool EntryWorkbench::Open(const std::string& archivePath) { return parts_->archive.OpenRead(archivePath) == 0; }

EntryResult EntryWorkbench::Run(const EntryPlan& plan, const std::string* packed) {
    Parts& p = *parts_;
    p.counters = RunCounters{};
    DecoderIO* io = &p.fileIo;
    if (packed != nullptr) {
        if (p.memory.OpenMemory(packed->data(), packed->size()) != 0) return EntryResult{EntryOutcome::WriteFailed};
        io = &p.memoryIo;
    }
    // Benches create files into folders that entries before them mostly
    // made, and set attributes through the open file: both spare look-ups.
    DecodeStation station{*io, p.sink, p.output, true, true, p.replaceWhole, &p.removal, &p.checkedFolder};
    return DecodeEntry(station, plan, [](const std::string&, std::int32_t) {});
}

void RaiseShortWrite() { throw DecodeError(failWritingFile); }

} // namespace mx::archive
