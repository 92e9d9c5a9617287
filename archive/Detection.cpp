// Deciding what kind of archive a file holds, and where inside a self-extracting
// executable the archive begins. The order of the probes matters: the cheap
// fixed-offset ZIP probe first, then the executable's own string table (where
// some self-extractors record their archive's offset), then the end of the DOS
// image, then a search for the ZIP end record in the file's tail.
#include <cstring>

#include "archive/ArcSignatures.h"
#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/PeStringTable.h"
#include "archive/SharedState.h"
#include "archive/ZipCommon.h"
#include "archive/zip/ZipReader.h"
#include "archive/zip/ZipRecords.h"
#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::archive {

namespace {

constexpr std::int32_t kStubOffsets[] = {7612, 15770, 25669};

// Reads up to count bytes at the current position. A failure of the file layer
// is an input/output error; a short read is not.
std::size_t ReadSome(platform::File& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    CheckIo(file.Read(buffer, count, got));
    return got;
}

// Reads exactly count bytes at position; false when positioning fails or the
// file ends first (the rest of the buffer is then zero).
bool ReadAt(platform::File& file, std::int64_t position, void* buffer, std::size_t count) {
    std::memset(buffer, 0, count);
    if (file.Seek(position) != 0) return false;
    return ReadSome(file, buffer, count) == count;
}

// The whole text must be a number, as the run time's integer conversion wants it.
std::optional<std::int32_t> ParseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

void TZipCommon::DetectArcType() {
    if (archiveFile_.empty()) {
        arcType_ = atNA;
        return;
    }
    arcType_ = atFileOpenErr;
    platform::File file;
    if (!DriveAccessible(archiveFile_) || !OpenForRead(file, archiveFile_)) return;

    try {
        RunDetection(file);
    } catch (...) {
        file.Close(); // an input/output error leaves the assignment with the file closed
        throw;
    }
    if (file.Close() != 0) RaiseError(archiveFile_, "", "0", msgErrorClosingFile);
}

void TZipCommon::RunDetection(platform::File& file) {
    ArchiveStart = 1;
    std::int64_t size = 0;
    // Sizes are 32-bit throughout the component's fields; a larger file is
    // one only a run that counts in 64 bits reads.
    if (file.Size(size) != 0 || (size > 0x7FFFFFFF && !LargeEntries)) return;
    ArchiveBytes = size;
    ArchiveSize = zip::Clamp32(size);

    // The cheap probe: a local header at the start, or behind a stub of one of
    // the known fixed sizes.
    arcType_ = atZipExe;
    std::uint8_t probe[16] = {};
    if (ArchiveSize > 4) {
        if (ReadAt(file, 0, probe, 4) && Le32(probe) == kLocalHeaderSignature) {
            arcType_ = atZip;
            return;
        }
        for (std::int32_t offset : kStubOffsets) {
            if (ArchiveSize <= offset + 4) continue;
            if (file.Seek(offset) != 0) break;
            std::uint8_t sig[4] = {};
            if (ReadSome(file, sig, 4) == 4 && Le32(sig) == kLocalHeaderSignature) {
                ArchiveStart = offset;
                return;
            }
        }
    }
    arcType_ = atNA;
    if (ArchiveSize <= 5) return;

    if (!ReadAt(file, 0, probe, 6)) return;
    if (probe[0] == 'M' && probe[1] == 'Z') {
        DetectInExecutable(file, probe);
        return;
    }

    arcType_ = ClassifyAt(SignatureWhere::AtFileStart, probe);
    if (arcType_ != atUnknown) return;
    std::string extension = FileExtension(archiveFile_);
    if (extension.empty()) {
        if (TarHeaderValid(file)) arcType_ = atTar;
        return;
    }
    auto index = ArchiveExtensionIndex(archiveFile_);
    if (index && *index <= 2)
        arcType_ = atUue;
    else if (index && *index == 3 && TarHeaderValid(file))
        arcType_ = atTar;
}

TArcType TZipCommon::ClassifyAt(SignatureWhere where, const std::uint8_t bytes[4]) {
    SignatureMatch match = ClassifySignature(where, bytes);
    if (match.archiveStart) ArchiveStart = *match.archiveStart;
    return match.type;
}

void TZipCommon::DetectInExecutable(platform::File& file, const std::uint8_t* header) {
    arcType_ = atUnknown;
    Shared().SfxOffset = 0;

    // Some self-extractors record their archive's offset in their string table.
    PeStringTable strings;
    if (strings.Open(file)) {
        for (std::uint32_t id = 1; id <= 4; ++id) {
            std::string text = strings.Load(id, 5);
            if (text.empty()) break;
            auto value = ParseInteger(text);
            if (!value) break;
            ArchiveStart = *value;
            if (ArchiveStart >= ArchiveSize) break;
            if (file.Seek(ArchiveStart) != 0) continue;
            std::uint8_t sig[4];
            std::size_t got = 0;
            if (file.Read(sig, 4, got) != 0) continue;
            if (got == 4) arcType_ = ClassifyAt(SignatureWhere::InsideExecutable, sig);
            if (arcType_ == atUnknown) continue;
            if (IsZipKind(arcType_)) Shared().SfxOffset = ArchiveStart;
            ArchiveStart += 1;
            return;
        }
    }

    // The end of the DOS image, where old stubs put their archive.
    std::int32_t lastPageBytes = Le16(header + 2);
    std::int32_t pages = Le16(header + 4);
    std::int32_t imageLength = (pages - 1) * 512 + lastPageBytes;
    if (imageLength > 0 && imageLength + 4 < ArchiveSize) {
        if (file.Seek(imageLength) != 0) return;
        std::uint8_t sig[4] = {};
        if (ReadSome(file, sig, 4) == 4) {
            ArchiveStart = sig[2] == 0x60 && sig[3] == 0xEA ? imageLength + 3 : imageLength + 1;
            if (ArchiveStart + 4 < ArchiveSize) {
                if (file.Seek(ArchiveStart - 1) != 0) return;
                if (ReadSome(file, sig, 4) == 4) arcType_ = ClassifyAt(SignatureWhere::InsideExecutable, sig);
            }
        }
    }
    if (arcType_ != atUnknown) return;

    SearchEndOfCentralDir(file);
}

void TZipCommon::SearchEndOfCentralDir(platform::File& file) {
    std::int32_t n = zipCmntBufSize_ + 23;
    if (n > ArchiveSize) n = zipCmntBufSize_ == 0 ? 23 : ArchiveSize - 76;
    if (ArchiveSize < n || n <= 0) return;
    // The tail of the whole file, past 2 GB too (LargeEntries).
    const zip::EndRecordSearch search = zip::FindEndRecord(file, ArchiveBytes - n, n);
    if (search.Outcome.Status == zip::ReadStatus::SystemError) throw EInOutError(search.Outcome.SystemErrorCode);
    if (!search.Found) return;
    arcType_ = atZipExe;
    if (!ReadAt(file, search.Position, EndOfCentralDir, sizeof EndOfCentralDir)) return;
    if (Le32(EndOfCentralDir) != kEndRecordSignature) return;
    std::uint32_t directory = EndRecordView{EndOfCentralDir}.DirectoryOffset();
    if (directory >= ArchiveBytes) return;
    if (!ReadAt(file, directory, CentralHeader, sizeof CentralHeader)) return;
    if (Le32(CentralHeader) != kCentralHeaderSignature) return;
    ArchiveStart = static_cast<std::int32_t>(CentralHeaderView{CentralHeader}.LocalOffset());
}

bool TZipCommon::TarHeaderValid(platform::File& file) {
    if (ArchiveSize <= 512) return false;
    if (!ReadAt(file, 0, DetectBuffer, 512)) return false;
    if (DetectBuffer[156] == 'V') {
        // A volume header: the archive's first real header follows it.
        ArchiveStart = 513;
        if (513 + 512 >= ArchiveSize) return false;
        if (!ReadAt(file, 512, DetectBuffer, 512)) return false;
    }
    std::uint32_t stored = 0;
    for (int i = 148; i < 156; ++i)
        if (DetectBuffer[i] >= '0' && DetectBuffer[i] <= '7') stored = stored * 8 + (DetectBuffer[i] - '0');
    std::uint32_t sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? 32u : DetectBuffer[i];
    if (sum == stored) return true;
    ArchiveStart = 1;
    return false;
}

} // namespace mx::archive
