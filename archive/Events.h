#pragma once
// The component's events. Each is a bound callback; one is called only when it
// is assigned. Parameters passed by non-const reference are in/out: the
// component reads them back after the handler returns.
#include <cstdint>
#include <functional>
#include <string>

#include "archive/ArcTypes.h"

namespace mx::archive {

class TZipCommon;

using TNotifyEvent = std::function<void(TZipCommon* Sender)>;
using TOnBegin = std::function<void(TZipCommon* Sender, const std::string& FN, std::int32_t RecNum, bool& Extract)>;
using TOnEnd = std::function<void(TZipCommon* Sender, const std::string& FN, bool CRC_PASS)>;
using TOnError = std::function<void(TZipCommon* Sender, const std::string& FN, const std::string& MsgEx,
                                    const std::string& VolumeID, std::int32_t ECode)>;
using TOnFileExists = std::function<void(TZipCommon* Sender, const std::string& FN, TDateTime FileDate, bool& Accept)>;
using TOnGetPassword =
    std::function<void(TZipCommon* Sender, const std::string& FN, std::string& Password, bool& TryAgain)>;
using TOnProgress = std::function<void(TZipCommon* Sender, std::uint8_t Progress)>;
using TOnElapsedTime = std::function<void(TZipCommon* Sender, float ElapsedTime)>;

// The two services the owner lends the component: letting the application
// process pending window messages, and asking the user whether to retry a drive
// that does not answer (true: Retry, false: Cancel).
using TMessagePump = std::function<void()>;
using TAskRetry = std::function<bool(const std::string& text)>;

} // namespace mx::archive
