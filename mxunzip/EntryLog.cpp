/*
 * Replay walks the recorded events in their order and hands each one to the matching EntryEvents
 * callback. A kind whose callback is empty is skipped, and progress is never replayed.
 */
#include "mxunzip/EntryLog.h"

namespace mx::unzip {

void EntryLog::Replay(const EntryEvents& to) const {
    for (const EntryEvent& e : events_) {
        switch (e.kind) {
        case EntryEvent::Kind::Error:
            if (to.error) to.error(e.report.Name, e.report.MessageId);
            break;
        case EntryEvent::Kind::Begin:
            if (to.begin) to.begin(e.report.Name);
            break;
        case EntryEvent::Kind::Refused:
            if (to.refused) to.refused(e.report.Name);
            break;
        case EntryEvent::Kind::Outcome:
            if (to.outcome) to.outcome(e.report);
            break;
        }
    }
}

} // namespace mx::unzip
