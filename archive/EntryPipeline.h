#pragma once
// One entry's way through a run, in the two steps every front end shares.
//
// Planning settles what depends on the entries before this one or on the
// people around the run: the local header, the output name, the rule for an
// existing file, the password. It runs on the run's thread, in archive order,
// and asks its questions through EntryQuestions: the component answers with
// its documented events, mxunzip's parallel front end by its options alone.
//
// Decoding needs nothing but the plan: it creates the output, runs the
// method's decoder with the CRC, dates, closes and marks the file, and gives
// one EntryResult. It touches no component and no process-wide state, so
// mxunzip's workers run it on threads of their own while the component runs
// it right after planning. Messages that arise while decoding go to the
// caller's teller as they arise, so an owner hears them in the order the
// steps happen.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/ArchiveEntry.h"
#include "archive/EntryOutcome.h"
#include "archive/HostLanding.h"
#include "archive/StoredNames.h"
#include "archive/StringList.h"
#include "archive/decoders/AesDecryption.h"
#include "archive/decoders/DecodeRun.h"
#include "archive/decoders/Decryption.h"

namespace mx::platform {
class File;
class RemovalSlot;
} // namespace mx::platform

namespace mx::archive {

class DecoderIO;

// What a run decided for one entry: all the decode step needs.
struct EntryPlan {
    std::string OutputName;
    std::string TargetFolder;      // what the run writes below: no link between it and the file is followed
    std::int64_t DataPosition = 0; // the packed data, after any encryption header
    DecodeParams Params;           // PackedSize without the encryption header
    ZipKeys Keys;                  // ready for the data of an encrypted entry
    AesKeys Aes;                   // an AES entry's keys (Strength 0: none)
    // Bytes after the packed data that the decode step reads: the AES code.
    std::int32_t TrailerLength = 0;
    std::uint32_t ExpectedCrc = 0;
    bool ChecksCrc = true;      // AE-2 leaves the CRC out
    std::uint32_t FileDate = 0; // the DOS date and time the file gets
    std::uint32_t ExternalAttr = 0;
    bool TestOnly = false; // decode and check; no file is made
    bool SetDate = true;
    HostLanding Landing; // set only where the run lands files as the host allows
};

enum class PlanEnd {
    Decode,     // everything is settled
    Refused,    // the owner kept the existing file, or declined the entry
    Failed,     // not decoded, for Outcome
    Unreadable, // the archive cannot be read where the entry is: the run ends
};

struct PlannedEntry {
    PlanEnd End = PlanEnd::Decode;
    EntryPlan Plan;     // OutputName as far as it was composed
    bool Begun = false; // the owner heard the entry begin: it is owed its end
    EntryOutcome Outcome = EntryOutcome::Extracted;
    std::int32_t MessageId = 0; // the message told for Outcome, if any
    bool EndsRun = false;       // no entry after this one is planned
    std::int64_t DataStart = 0; // after the local header's name and extra field
    std::uint8_t LocalHeader[kLocalHeaderSize] = {};
};

// The run's owner, as planning needs it.
class EntryQuestions {
public:
    virtual ~EntryQuestions() = default;
    // The output name of a stored name.
    virtual std::string OutputNameOf(const StoredName& stored) = 0;
    // The local header's name was composed; nothing about its file is known yet.
    virtual void Named(const std::string&) {}
    // Whether existing files are looked for at all.
    virtual bool ChecksExisting() const = 0;
    // A file or folder stands at name: whether to replace it. modified: the
    // entry's time as a moment, where the run lands files as the host allows
    // and a time field gives one (finer than the DOS date, and no local time).
    virtual bool ReplaceExisting(const std::string& name, std::uint32_t dosDateTime,
                                 const std::optional<platform::UtcTime>& modified) = 0;
    // The entry begins; false skips it.
    virtual bool Begin(const std::string& name) = 0;
    // Whether anyone can be asked for a password.
    virtual bool CanAskPassword() const = 0;
    // Asks for the password of name, offering password; false stops the asking.
    virtual bool AskPassword(const std::string& name, std::string& password) = 0;
    // The byte forms an answered password is tried in, in order (it as typed
    // first): the systems that made archives stored its text differently.
    virtual std::vector<std::string> FormsOf(const std::string& password) { return {password}; }
    // The folder the run writes below (resolved once a name was composed).
    virtual std::string TargetFolder() = 0;
    // Whether the drive of name answers (asking to retry while it does not).
    virtual bool Reachable(const std::string& name) = 0;
    // A message on an entry as it arises. namePart: a verdict that interrupts
    // nothing, told with the name part of fn only.
    virtual void Tell(const std::string& fn, std::int32_t code, bool namePart) = 0;
};

class EntryPlanner {
public:
    EntryPlanner(platform::File& archive, EntryQuestions& questions, TStringList& passwords, bool testOnly,
                 bool setDate)
        : archive_(archive), questions_(questions), passwords_(passwords), testOnly_(testOnly), setDate_(setDate) {}

    PlannedEntry Plan(const ArchiveEntry& entry);
    // Files land as the host allows (mxunzip): their owners' Unix modes and
    // links, and the finer times of the extra fields (HostLanding).
    // linksAsFiles: see HostLanding::LinksAsFiles.
    void LandAsHost(bool linksAsFiles) {
        landAsHost_ = true;
        linksAsFiles_ = linksAsFiles;
    }
    // Entries past the component's 32-bit counts are planned whole, their
    // sizes and positions in 64 bits (TZipCommon::LargeEntries); else such an
    // entry is refused, and sizes wrap as the component's record holds them.
    void AllowLargeEntries() { large_ = true; }
    // Where the central directory lies: no entry's data may reach into it.
    void SetDirectory(std::int64_t start, std::int64_t end) {
        directoryStart_ = start;
        directoryEnd_ = end;
    }
    // The output name the directory gives an entry, for telling of one whose
    // local header cannot be used.
    std::string CentralName(const ArchiveEntry& entry);

private:
    bool FindPassword(const LocalHeaderView& header, PlannedEntry& planned);
    bool FindAesPassword(const ArchiveEntry& entry, PlannedEntry& planned);
    // Tries the last password that fitted, the given ones, then asks; fits
    // says whether one fits, or nullopt when none can be tried at all.
    bool TryPasswords(PlannedEntry& planned, const std::function<std::optional<bool>(const std::string&)>& fits);
    // Whether the entry whose local header starts at start, its data at
    // dataStart, and whose declared data ends at end, overlaps an entry
    // planned before, or its header the directory; if not, it is noted.
    bool Overlaps(std::int64_t start, std::int64_t dataStart, std::int64_t end);

    platform::File& archive_;
    EntryQuestions& questions_;
    TStringList& passwords_;
    bool testOnly_;
    bool setDate_;
    bool landAsHost_ = false;
    bool linksAsFiles_ = false;
    bool large_ = false;
    std::string currentPassword_; // the last one tried; the first tried next
    ZipKeys keys_;
    // The spans of the entries planned so far (local header to the end of
    // the packed data): those in archive order, which most archives are, in
    // order; the others in a map.
    std::vector<std::pair<std::int64_t, std::int64_t>> inOrder_;
    std::map<std::int64_t, std::int64_t> outOfOrder_;
    std::int64_t directoryStart_ = 0;
    std::int64_t directoryEnd_ = 0;
};

// The packed bytes the decoder of an entry reads (without an encryption
// header or an AES entry's salt and code), counted in 64 bits.
std::int64_t PackedToDecode(const ArchiveEntry& entry);

// Where a decoded entry's bytes go: the open output file, or nowhere (a test,
// whose bytes only feed the CRC). Front ends may write through other means.
class EntryOutput : public OutputSink {
public:
    // Starts an entry written to target (nullptr: a test).
    virtual void Begin(platform::File* target, const EntryPlan&) { target_ = target; }
    bool Write(const std::uint8_t* data, std::int32_t& count) override;
    // Hands over what is left; raises what failed.
    virtual void Finish() {}
    // Lets go of the file on every path; false when some write failed.
    virtual bool Settle() { return true; }

private:
    platform::File* target_ = nullptr;
};

// A folder found free of links, and how many links the process had made
// then: a link made since (by any thread) may stand on its way now.
struct CheckedFolder {
    std::string Folder;
    std::uint64_t LinksMade = 0;
};

// One thread's means of decoding: a DecoderIO reading its archive handle and
// writing to Output through Sink.
struct DecodeStation {
    DecoderIO& Io;
    EntryOutput& Sink;
    platform::File& Output;
    // The create is tried before the folders are looked at: cheaper where most
    // files go into folders that entries before them made.
    bool CreateFirst = false;
    // The attributes are set through the open file before it is closed,
    // sparing a look-up of its name (a close that fails has them set then).
    bool AttributesBeforeClose = false;
    // The file is written under a temporary name beside its own and takes
    // that name only once it checked good: a file or link at the name is
    // replaced, never written through, and a failed or interrupted entry
    // leaves what was there. Without it the file is written in place.
    bool ReplaceWhole = false;
    // Where the temporary file is held for removal on an interrupt; may be null.
    platform::RemovalSlot* Removal = nullptr;
    // The last folder found free of links, kept by the caller from entry to
    // entry: most entries go where the one before went. May be null.
    CheckedFolder* Checked = nullptr;
};

struct EntryResult {
    EntryOutcome Outcome = EntryOutcome::Extracted;
    bool Checked = false; // decoded and closed: the CRC verdict stands
    bool CrcPass = false;
    // The reason as a message id: the last one told while decoding, or the
    // CRC's (which the caller tells as its owner wants it); 0 for none.
    std::int32_t MessageId = 0;
    // The file layer's error code that abandoned the entry; 0 for none.
    int SystemError = 0;
    // Where the entry was made a symbolic link: what it points to.
    std::string LinkTarget;
};

using EntryTeller = std::function<void(const std::string& fn, std::int32_t code)>;

// Decodes a planned entry (End == Decode). Raises nothing.
EntryResult DecodeEntry(DecodeStation& station, const EntryPlan& plan, const EntryTeller& tell);

} // namespace mx::archive
