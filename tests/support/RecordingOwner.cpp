/*
 * Connects a RecordingOwner to a TUnZIP by assigning lambdas that append a journal line for each
 * event and apply the owner's callbacks or queued passwords where an event takes an answer. The
 * lambdas capture this, so the owner must outlive the component's use of them. recordElapsed and
 * assignPasswordHandler are read once inside Attach; the other settings are read each time an
 * event fires.
 */
#include "tests/support/RecordingOwner.h"

namespace mx::test {

using namespace mx::archive;

void RecordingOwner::Attach(TUnZIP& z, const std::string& base) {
    auto shortName = [base](const std::string& fn) {
        return fn.rfind(base, 0) == 0 && !base.empty() ? fn.substr(base.size()) : fn;
    };
    z.OnActivate = [this](TZipCommon*) { journal.push_back("activate"); };
    z.OnDeactivate = [this](TZipCommon*) { journal.push_back("deactivate"); };
    z.OnBegin = [this, shortName](TZipCommon*, const std::string& fn, std::int32_t recNum, bool& extract) {
        journal.push_back("begin " + shortName(fn) + " " + std::to_string(recNum));
        if (beginEntry) extract = beginEntry(shortName(fn));
    };
    z.OnEnd = [this, shortName](TZipCommon*, const std::string& fn, bool pass) {
        journal.push_back("end " + shortName(fn) + (pass ? " pass" : " fail"));
    };
    z.OnError = [this, shortName](TZipCommon*, const std::string& fn, const std::string&, const std::string&,
                                  std::int32_t code) {
        journal.push_back("error " + std::to_string(code) + (fn.empty() ? "" : " " + shortName(fn)));
    };
    z.OnFileExists = [this, shortName](TZipCommon*, const std::string& fn, TDateTime, bool& accept) {
        journal.push_back("exists " + shortName(fn));
        if (acceptExisting) accept = acceptExisting(shortName(fn));
    };
    z.OnProgress = [this](TZipCommon*, std::uint8_t p) {
        if (recordProgress) journal.push_back("progress " + std::to_string(p));
    };
    if (recordElapsed) z.OnElapsedTime = [this](TZipCommon*, float) { journal.push_back("elapsed"); };
    if (assignPasswordHandler) {
        // The journal shows, in brackets, the password the component passes in. Answers are handed
        // out from the front; once they run out, tryAgain is cleared and password is left as it
        // came.
        z.OnGetPassword = [this, shortName](TZipCommon*, const std::string& fn, std::string& password, bool& tryAgain) {
            journal.push_back("password " + shortName(fn) + " [" + password + "]");
            if (passwordAnswers.empty()) {
                tryAgain = false;
                return;
            }
            password = passwordAnswers.front();
            passwordAnswers.erase(passwordAnswers.begin());
        };
    }
}

} // namespace mx::test
