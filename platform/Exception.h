#pragma once
// The run-time library's exception family. Everything the program raises derives
// from Exception, so a handler that catches Exception catches exactly what the
// program itself can raise.
#include <exception>
#include <string>

namespace mx {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failed operation of the file layer, carrying the system's error code.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

// The run-time library's text for a file-layer error code.
std::string InOutErrorText(int errorCode);

// Raises EInOutError unless errorCode is 0.
void CheckIo(int errorCode);

} // namespace mx
