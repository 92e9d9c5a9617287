#pragma once
// The part of an entry that a worker thread does: decode, check and (unless
// the run only tests) write, date and close one file. Everything that depends
// on the entries before it (its name, the existing-file rule, the password) is
// settled before a job is made, so jobs run in any order. A job touches no
// component and no process-wide state of the component.
#include <cstdint>
#include <string>

#include "archive/decoders/DecodeRun.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/Decryption.h"
#include "mxunzip/EntryLog.h"
#include "mxunzip/WriteBehind.h"
#include "platform/File.h"

namespace mx::unzip {

struct EntryJob {
    std::string outputName;
    std::int64_t dataPosition = 0; // the packed data, after any encryption header
    archive::DecodeParams params;  // PackedSize without the encryption header
    archive::ZipKeys keys;         // ready for the data of an encrypted entry
    std::uint32_t expectedCrc = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t externalAttr = 0;
    bool testOnly = false;
    bool setDate = true; // dates the file as the archive does
    // A small entry's packed bytes, read by the calling thread with the local
    // header (one read for many entries) instead of by the worker.
    bool inMemory = false;
    std::string packedBytes;
};

// Entries with fewer packed bytes than this are read with their local header.
inline constexpr std::int32_t kReadAlongLimit = 4096;
// Entries of at least this size (as the directory gives it) are written by a
// thread of their own while the worker decodes on.
inline constexpr std::int32_t kWriteBehindFrom = 1024 * 1024;

// One worker's decoder with its own archive handle and buffers: fixed in
// size, used for one job after another.
class EntryDecoder {
public:
    // False when the archive cannot be opened for this worker.
    bool Open(const std::string& archivePath) { return archive_.OpenRead(archivePath) == 0; }

    // Runs the job and logs what the component tells of such an entry.
    void Run(const EntryJob& job, EntryLog& log);

private:
    // Writes to the open output file, or hands the bytes to the writer
    // thread, or takes them for the CRC alone.
    class Sink : public archive::OutputSink {
    public:
        platform::File* target = nullptr;
        WriteBehind* behind = nullptr;
        bool Write(const std::uint8_t* data, std::int32_t& count) override;
    };

    archive::EntryOutcome Decode(const EntryJob& job, platform::File* output, EntryLog& log);

    platform::File archive_;
    platform::File memory_; // a job's packed bytes read along
    platform::File output_;
    archive::RunCounters counters_;
    Sink sink_;
    WriteBehind writeBehind_;
    archive::DecoderIO fileIo_{counters_, archive_, sink_};
    archive::DecoderIO memoryIo_{counters_, memory_, sink_};
    archive::DecoderIO* io_ = &fileIo_; // the one the last job used
};

} // namespace mx::unzip
