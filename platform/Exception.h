#pragma once

#include <QString>
#include <exception>

// The error family that handlers raise. Every error that reaches the user is one of these;
// the application's guarded dispatch shows it in the error box (EAbort excepted).
class Exception : public std::exception {
  public:
    explicit Exception(QString message) : message_(std::move(message)) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return "Exception"; }

  private:
    QString message_;
};

// A silent error: ends the handler and is shown by no one.
class EAbort : public Exception {
  public:
    EAbort() : Exception(QString()) {}
};

class EFOpenError : public Exception {
    using Exception::Exception;
};
class EFCreateError : public Exception {
    using Exception::Exception;
};
class EOutOfResources : public Exception {
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
    using Exception::Exception;
};
class ERegistryException : public Exception {
    using Exception::Exception;
};
class EPrinter : public Exception {
    using Exception::Exception;
};
