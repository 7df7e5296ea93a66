#pragma once

#include <stdexcept>
#include <string>

// Base of every failure that ends a command. The window's guard shows its message, which may
// quote what the user typed, a NUL included: what() ends at the first NUL, Message() does not.
class Failure : public std::runtime_error
{
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& Message() const { return message_; }

  private:
    std::string message_;
};

// A file operation failed; carries the code that selects the message.
class EInOutError : public Failure
{
  public:
    // The codes with a meaning of their own; any other code is a system error number.
    static constexpr int FileNotFound = 2;
    static constexpr int PathNotFound = 3;
    static constexpr int TooManyOpenFiles = 4;
    static constexpr int AccessDenied = 5;
    static constexpr int SharingViolation = 32;
    // The reader raises neither (a read at the end gives 0, and it writes nothing), but the
    // mapping from codes to messages names them.
    static constexpr int ReadBeyondEnd = 100;
    static constexpr int DiskFull = 101;
    static constexpr int InvalidNumericInput = 106;

    explicit EInOutError(int code) : Failure(MessageFor(code)), code_(code) {}
    // A system error number with no meaning of its own here: always "I/O error %d", also where
    // the number equals a code with its own message (Linux's EIO is 5, as is access denied).
    static EInOutError SystemError(int error) { return {error, OtherMessage(error)}; }
    int Code() const { return code_; }
    static std::string MessageFor(int code);

  private:
    EInOutError(int code, const std::string& message) : Failure(message), code_(code) {}
    static std::string OtherMessage(int code);

    int code_;
};

// The failure of an open, read or close of fileName that the host refused with its error number:
// the codes with a meaning of their own for the conditions that have one, otherwise the host's
// number shown as a system error. A missing file is FileNotFound when its folder exists and
// PathNotFound when the path to it does not lead to a folder; a folder is AccessDenied whether
// the host refuses it at the open or at the first read.
EInOutError FileFailure(int error, const std::string& fileName);

// A floating-point result out of the double range.
class EOverflow : public Failure
{
  public:
    EOverflow() : Failure("Floating point overflow") {}
};

// A floating-point operation without a result, such as +inf plus -inf.
class EInvalidFloatOperation : public Failure
{
  public:
    EInvalidFloatOperation() : Failure("Invalid floating point operation") {}
};

// The output text refused more text.
class EInvalidOperation : public Failure
{
  public:
    EInvalidOperation() : Failure("Text exceeds memo capacity") {}
};

// A count text that is not a whole number; the message quotes the text as typed.
class EInvalidInteger : public Failure
{
  public:
    explicit EInvalidInteger(const std::string& text)
        : Failure("'" + text + "' is not a valid integer value")
    {
    }
};

// The system has no timer left for the ticker.
class ENoTimer : public Failure
{
  public:
    ENoTimer() : Failure("Not enough timers available") {}
};
