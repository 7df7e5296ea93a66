#include "core/number_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/failures.h"
#include "core/power_tables.h"

namespace {

constexpr int EndMarker = 26;
constexpr int ReadChunk = 128;
// The progress step runs after this many bytes read, and after each wait for a pipe's writer.
constexpr std::uint64_t ProgressEveryBytes = 64 * 1024;
constexpr int LongestWaitMs = 50;

// Decimal exponents from this magnitude on are out of range whatever the digits.
constexpr std::int64_t ExponentLimit = 5120;
// Exponent digits and fraction digits are counted up to here; anything beyond is out of range.
constexpr std::int64_t CountCap = std::int64_t{1} << 40;

// The smallest extended magnitude that rounds to infinity as a double: DBL_MAX plus half an ulp.
constexpr long double FirstDoubleOverflow = 0x1.fffffffffffff8p+1023L;

EInOutError OpenFailure(int error, const std::string& fileName)
{
    switch (error) {
    case ENOENT: {
        // 2 when the folder exists, 3 when the path to it does not lead to a folder.
        const auto slash = fileName.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : fileName.substr(0, slash);
        struct stat info;
        return EInOutError(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                               ? EInOutError::FileNotFound
                               : EInOutError::PathNotFound);
    }
    case ENOTDIR:
        return EInOutError(EInOutError::PathNotFound);
    case EMFILE:
    case ENFILE:
        return EInOutError(EInOutError::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
        return EInOutError(EInOutError::AccessDenied);
    default:
        return EInOutError::SystemError(error);
    }
}

EInOutError ReadFailure(int error)
{
    return error == EISDIR ? EInOutError(EInOutError::AccessDenied)
                           : EInOutError::SystemError(error);
}

// Ignores a signal for its lifetime, then restores what was there before.
class IgnoredSignal
{
  public:
    explicit IgnoredSignal(int signal) : signal_(signal)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(signal_, &ignore, &previous_);
    }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;
    ~IgnoredSignal() { sigaction(signal_, &previous_, nullptr); }

  private:
    int signal_;
    struct sigaction previous_ = {};
};

// The open number file; closed on every path. Close() reports a failure to close.
class ReadOnlyFile
{
  public:
    explicit ReadOnlyFile(const std::string& fileName)
    {
        if (fileName.find('\0') != std::string::npos)
            throw EInOutError::SystemError(EINVAL);
        // Non-blocking, so that a pipe nobody writes to reads as empty instead of hanging the
        // window at the open, and a silent writer is waited for in short polls (ByteSource).
        do
            fd_ = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            throw OpenFailure(errno, fileName);
        RefuseIfOpenForWriting();
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    int Descriptor() const { return fd_; }

    void Close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR)
            throw EInOutError::SystemError(errno);
    }

  private:
    // A read lease is refused with EAGAIN while any process has the file open for writing. The
    // lease is released at once; where leases are refused for other reasons the check is skipped.
    // A writer that opens the file while the lease is held makes the system signal SIGIO, which
    // would end the program, so the signal is ignored until the lease is gone.
    void RefuseIfOpenForWriting()
    {
        const IgnoredSignal leaseBreak(SIGIO);
        if (fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
            fcntl(fd_, F_SETLEASE, F_UNLCK);
        } else if (errno == EAGAIN) {
            close(fd_); // the destructor does not run for a constructor that throws
            throw EInOutError(EInOutError::SharingViolation);
        }
    }

    int fd_ = -1;
};

// The file's bytes in chunks of 128: the unread part of the buffer, refilled when used up. Reports
// progress between refills; count is the number of values stored so far.
class ByteSource
{
  public:
    ByteSource(int fd, const LoadProgressStep& progress, const int& count)
        : fd_(fd), progress_(progress), count_(count)
    {
    }

    // Makes sure an unread byte is buffered; false at the physical end.
    bool Fill()
    {
        if (next_ != filled_)
            return true;
        if (physicalEnd_)
            return false;
        ssize_t got;
        while ((got = read(fd_, buffer_, ReadChunk)) < 0) {
            if (errno == EAGAIN)
                WaitForWriter();
            else if (errno != EINTR)
                throw ReadFailure(errno);
        }
        next_ = buffer_;
        filled_ = buffer_ + got;
        physicalEnd_ = got == 0;
        bytesRead_ += static_cast<std::uint64_t>(got);
        if (bytesRead_ >= nextReport_) {
            nextReport_ = bytesRead_ + ProgressEveryBytes;
            Report();
        }
        return !physicalEnd_;
    }
    const unsigned char* Next() const { return next_; }
    const unsigned char* Filled() const { return filled_; }
    void Consume(const unsigned char* upTo) { next_ = upTo; }

  private:
    // Only a pipe (or a device) with nothing to read yet gets here; a regular file never does.
    void WaitForWriter()
    {
        pollfd waiting = {fd_, POLLIN, 0};
        poll(&waiting, 1, LongestWaitMs);
        Report();
    }

    void Report() const
    {
        if (progress_ && !progress_(LoadProgress{bytesRead_, count_}))
            throw LoadCancelled();
    }

    int fd_;
    const LoadProgressStep& progress_;
    const int& count_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t nextReport_ = ProgressEveryBytes;
    unsigned char buffer_[ReadChunk];
    const unsigned char* next_ = buffer_;
    const unsigned char* filled_ = buffer_;
    bool physicalEnd_ = false;
};

// v := v * 10 + digit in the extended format, rounding at each operation. The value is kept as an
// exact integer while it fits in 64 bits, where the extended steps are exact too. A digit that
// would take the value beyond the extended range is not taken in, nor is any digit after it.
class Mantissa
{
  public:
    // False when the digit was not taken in.
    bool AddDigit(unsigned digit)
    {
        if (!extended_) {
            if (exact_ < ExactLimit) {
                exact_ = exact_ * 10 + digit;
                return true;
            }
            extended_ = true;
            value_ = static_cast<long double>(exact_);
        }
        if (full_)
            return false;
        long double next = value_ * 10;
        next = next + digit;
        full_ = std::isinf(next);
        if (!full_)
            value_ = next;
        return !full_;
    }
    bool IsZero() const { return !extended_ && exact_ == 0; }
    // Exact as a 64-bit integer; otherwise an extended value.
    bool IsExact() const { return !extended_; }
    std::uint64_t Exact() const { return exact_; }
    long double Value() const { return extended_ ? value_ : static_cast<long double>(exact_); }

  private:
    // Below this, exact_ * 10 + 9 still fits in 64 bits.
    static constexpr std::uint64_t ExactLimit = std::numeric_limits<std::uint64_t>::max() / 10;
    std::uint64_t exact_ = 0;
    long double value_ = 0;
    bool extended_ = false;
    bool full_ = false;
};

// v * 10^p for -5120 < p < 5120 by the three tables, p = 512c + 32b + a. A product beyond the
// extended range gives infinity, and stays infinity through the later products.
long double Scale(long double value, std::int64_t p)
{
    const int magnitude = static_cast<int>(p < 0 ? -p : p);
    const int a = magnitude % 32, b = magnitude / 32 % 16, c = magnitude / 512;
    if (p > 0) {
        value = value * TenPowers[a];
        if (b > 0)
            value = value * TenPowers32[b - 1];
        if (c > 0)
            value = value * TenPowers512[c - 1];
    } else if (p < 0) {
        value = value / TenPowers[a];
        if (b > 0)
            value = value / TenPowers32[b - 1];
        if (c > 0)
            value = value / TenPowers512[c - 1];
    }
    return value;
}

// One token, the whole run of token bytes, fed in pieces as the buffer is refilled:
// [sign] digits* ["." digits*] [("E"|"e") [sign] digits+], not empty after the sign.
class Token
{
  public:
    // Takes token bytes from [next, end) and returns the first byte after them (a blank or the end
    // marker), or end when the token may go on. Fails at once on a byte the syntax does not allow.
    const unsigned char* Feed(const unsigned char* next, const unsigned char* end)
    {
        while (next != end && *next > ' ') {
            if (DigitAt(next) <= 9) {
                next = Digits(next, end);
                continue;
            }
            const unsigned char byte = *next++;
            if ((byte == '+' || byte == '-') && part_ == Part::Start) {
                negative_ = byte == '-';
                part_ = Part::Sign;
            } else if ((byte == '+' || byte == '-') && part_ == Part::ExponentMark) {
                exponentNegative_ = byte == '-';
                part_ = Part::ExponentSign;
            } else if (byte == '.' && part_ <= Part::Integer) {
                part_ = Part::Fraction;
            } else if ((byte == 'E' || byte == 'e') && part_ <= Part::Fraction) {
                part_ = Part::ExponentMark;
            } else {
                throw EInOutError(EInOutError::InvalidNumericInput);
            }
        }
        return next;
    }

    // The value of the complete token, rounded to a double.
    double Value() const
    {
        if (part_ == Part::Sign || part_ == Part::ExponentMark || part_ == Part::ExponentSign)
            throw EInOutError(EInOutError::InvalidNumericInput);
        const double magnitude = Magnitude();
        return negative_ ? -magnitude : magnitude;
    }

  private:
    enum class Part { Start, Sign, Integer, Fraction, ExponentMark, ExponentSign, Exponent };

    static unsigned DigitAt(const unsigned char* byte) { return unsigned{*byte} - '0'; }

    // A run of digits of the current part; locals keep the loops free of aliasing with the bytes.
    const unsigned char* Digits(const unsigned char* next, const unsigned char* end)
    {
        if (part_ >= Part::ExponentMark) {
            part_ = Part::Exponent;
            std::int64_t exponent = exponent_;
            for (; next != end && DigitAt(next) <= 9; ++next)
                if (exponent < CountCap)
                    exponent = exponent * 10 + DigitAt(next);
            exponent_ = exponent;
            return next;
        }
        // Digits the mantissa has no room for: before the point each still counts as a power of
        // ten, after it they are dropped.
        std::int64_t taken = 0, left = 0;
        Mantissa mantissa = mantissa_;
        for (; next != end && DigitAt(next) <= 9; ++next)
            (mantissa.AddDigit(DigitAt(next)) ? taken : left) += 1;
        mantissa_ = mantissa;
        if (part_ == Part::Fraction) {
            fractionDigits_ = std::min(fractionDigits_ + taken, CountCap);
        } else {
            part_ = Part::Integer;
            integerDigitsLeft_ = std::min(integerDigitsLeft_ + left, CountCap);
        }
        return next;
    }

    // Rounding is symmetric, so the sign can be applied to the stored magnitude.
    double Magnitude() const
    {
        if (mantissa_.IsZero())
            return 0;
        const std::int64_t p = DecimalExponent();
        if (p >= ExponentLimit)
            throw EOverflow();
        if (mantissa_.IsExact() && p == 0) // a whole number: one rounding, as from the extended
            return static_cast<double>(mantissa_.Exact());
        const long double digits = mantissa_.Value();
        if (p <= -ExponentLimit)
            return 0;
        const long double value = Scale(digits, p);
        if (value >= FirstDoubleOverflow)
            throw EOverflow();
        return static_cast<double>(value);
    }

    // p = x - fraction digits + integer digits left out of the mantissa; an exponent x beyond the
    // 32-bit range is out of range either way.
    std::int64_t DecimalExponent() const
    {
        const std::int64_t x = exponentNegative_ ? -exponent_ : exponent_;
        if (x > std::numeric_limits<std::int32_t>::max())
            return ExponentLimit;
        if (x < std::numeric_limits<std::int32_t>::min())
            return -ExponentLimit;
        return x - fractionDigits_ + integerDigitsLeft_;
    }

    Part part_ = Part::Start;
    bool negative_ = false;
    bool exponentNegative_ = false;
    Mantissa mantissa_;
    std::int64_t fractionDigits_ = 0;
    std::int64_t integerDigitsLeft_ = 0;
    std::int64_t exponent_ = 0;
};

// Consumes blanks; true when a token byte comes next, false at the end marker or the physical end.
bool SkipBlanks(ByteSource& source)
{
    while (source.Fill()) {
        const unsigned char* next = source.Next();
        while (next != source.Filled() && *next <= ' ' && *next != EndMarker)
            ++next;
        source.Consume(next);
        if (next != source.Filled())
            return *next != EndMarker;
    }
    return false;
}

} // namespace

int LoadNumbers(const std::string& fileName, TNumberArray& destination,
                const LoadProgressStep& progress)
{
    ReadOnlyFile file(fileName);
    int count = 0;
    ByteSource source(file.Descriptor(), progress, count);
    while (count < MaxNumbers && SkipBlanks(source)) {
        Token token;
        const unsigned char* next;
        do {
            next = token.Feed(source.Next(), source.Filled());
            source.Consume(next);
        } while (next == source.Filled() && source.Fill());
        destination[count++] = token.Value();
    }
    file.Close();
    return count;
}
