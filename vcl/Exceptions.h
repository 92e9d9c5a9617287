#pragma once
// The exceptions of the class library, with the library's own texts. All derive
// from mx::Exception, so the default report shows their message as it stands.
#include <string>

#include "platform/Exception.h"

namespace mx::vcl {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName) : Exception("Cannot create file " + fileName) {}
};
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName) : Exception("Cannot open file " + fileName) {}
};
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};
class EOleSysError : public Exception {
public:
    EOleSysError(const std::string& message, int code) : Exception(message), code_(code) {}
    int ErrorCode() const { return code_; }

private:
    int code_;
};
class EIntfCastError : public Exception {
public:
    EIntfCastError() : Exception("Interface not supported") {}
};

} // namespace mx::vcl
