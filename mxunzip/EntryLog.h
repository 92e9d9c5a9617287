#pragma once
// What an entry of a parallel run tells the user, kept until its turn comes:
// the same calls, with the same names and codes, as the component's events
// would make for it, so the front end prints what a run on one thread prints.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/EntryOutcome.h"

namespace mx::unzip {

// The front end's side of a run, called on the thread that runs it.
struct EntryEvents {
    std::function<void(const std::string& fn, std::int32_t code)> error; // as OnError
    std::function<void(const std::string& fn)> begin;                    // as OnBegin
    std::function<void(const std::string& fn)> refused;                  // as OnFileExists, which declined
    std::function<void(const archive::EntryReport& report)> outcome;
    std::function<void(std::uint8_t percent)> progress; // may be empty
};

struct EntryEvent {
    enum class Kind { Error, Begin, Refused, Outcome } kind;
    archive::EntryReport report; // Name is the event's name, MessageId its code
};

class EntryLog {
public:
    void Error(const std::string& fn, std::int32_t code) { Add(EntryEvent::Kind::Error, fn, code); }
    void Begin(const std::string& fn) { Add(EntryEvent::Kind::Begin, fn, 0); }
    void Refused(const std::string& fn) { Add(EntryEvent::Kind::Refused, fn, 0); }
    void Outcome(archive::EntryOutcome outcome, const std::string& name, std::int32_t messageId = 0,
                 std::int64_t count = 1) {
        events_.push_back({EntryEvent::Kind::Outcome, {outcome, name, messageId, count}});
    }
    // Tells every event, in the order they came.
    void Replay(const EntryEvents& to) const;

private:
    void Add(EntryEvent::Kind kind, const std::string& name, std::int32_t code) {
        events_.push_back({kind, {archive::EntryOutcome::Extracted, name, code, 1}});
    }
    std::vector<EntryEvent> events_;
};

} // namespace mx::unzip
