#include "archive/zip/ZipReader.h"

#include <cstring>
#include <vector>

#include "platform/File.h"

namespace mx::archive::zip {

namespace {

ReadOutcome SystemError(int code) { return ReadOutcome{ReadStatus::SystemError, code}; }

// Reads the stored bytes of a name or an extra field at position.
ReadOutcome ReadField(platform::File& file, std::int64_t position, std::size_t length, std::string& out) {
    out.assign(length, '\0');
    if (length == 0) return {};
    std::size_t got = 0;
    ReadOutcome read = ReadAt(file, position, out.data(), length, &got);
    if (!read.Ok()) return read;
    if (got != length) return ReadOutcome{ReadStatus::CutShort, 0};
    return {};
}

} // namespace

ReadOutcome ReadAt(platform::File& file, std::int64_t position, void* buffer, std::size_t count, std::size_t* got) {
    std::memset(buffer, 0, count);
    std::size_t read = 0;
    if (got) *got = 0;
    if (position < 0) return {};
    if (int error = file.Seek(position)) return SystemError(error);
    if (int error = file.Read(buffer, count, read)) return SystemError(error);
    if (got) *got = read;
    return {};
}

EndRecordSearch FindEndRecord(platform::File& file, std::int64_t tailStart, std::int32_t length) {
    EndRecordSearch search;
    if (length <= 0) return search;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(length));
    std::size_t got = 0;
    search.Outcome = ReadAt(file, tailStart, tail.data(), tail.size(), &got);
    if (!search.Outcome.Ok()) return search;
    for (std::int64_t i = static_cast<std::int64_t>(got) - 21; i >= 1; --i) {
        if (Le32(&tail[static_cast<std::size_t>(i)]) != kEndRecordSignature) continue;
        search.Found = true;
        search.Position = tailStart + i;
        break;
    }
    return search;
}

DirectoryWalk::DirectoryWalk(platform::File& file, std::int64_t start, std::int64_t fileSize)
    : file_(file), position_(start), fileSize_(fileSize) {}

bool DirectoryWalk::Next(CentralEntry& entry) {
    if (!outcome_.Ok()) return false;
    std::uint8_t header[kCentralHeaderSize];
    std::size_t got = 0;
    outcome_ = ReadAt(file_, position_, header, sizeof header, &got);
    if (!outcome_.Ok()) return false;
    position_ += static_cast<std::int64_t>(got);
    const CentralHeaderView h{header};
    if (position_ >= fileSize_ || h.Signature() != kCentralHeaderSignature) return false;

    std::memcpy(entry.Header, header, sizeof header);
    entry.HeaderPosition = position_ - static_cast<std::int64_t>(kCentralHeaderSize);
    entry.NamePosition = position_;
    entry.ExtraPosition = position_ + h.NameLength();
    position_ = entry.ExtraPosition + h.ExtraLength() + h.CommentLength();
    return true;
}

ReadOutcome ReadName(platform::File& file, const CentralEntry& entry, std::string& name) {
    ReadOutcome read = ReadField(file, entry.NamePosition, entry.View().NameLength(), name);
    if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return read;
}

ReadOutcome ReadExtra(platform::File& file, const CentralEntry& entry, std::string& extra) {
    return ReadField(file, entry.ExtraPosition, entry.View().ExtraLength(), extra);
}

LocalEntry ReadLocalHeader(platform::File& file, std::int64_t offset) {
    LocalEntry local;
    std::size_t got = 0;
    local.Outcome = ReadAt(file, offset, local.Header, sizeof local.Header, &got);
    if (!local.Outcome.Ok()) return local;
    const LocalHeaderView h = local.View();
    if (offset < 0 || got != sizeof local.Header ||
        (h.Signature() != kLocalHeaderSignature && h.Signature() != kLocalSignatureAlt)) {
        local.Outcome = ReadOutcome{ReadStatus::BadSignature, 0};
        return local;
    }
    const std::int64_t namePosition = offset + static_cast<std::int64_t>(kLocalHeaderSize);
    local.Outcome = ReadField(file, namePosition, h.NameLength(), local.Name);
    if (auto nul = local.Name.find('\0'); nul != std::string::npos) local.Name.resize(nul);
    local.DataPosition = namePosition + h.NameLength() + h.ExtraLength();
    return local;
}

} // namespace mx::archive::zip
