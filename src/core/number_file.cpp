#include "core/number_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "core/failures.h"
#include "core/power_tables.h"

namespace {

constexpr int EndMarker = 26;
constexpr int AtEnd = -1;
constexpr int ReadChunk = 128;

// File codes shown through EInOutError, as the messages know them.
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int SharingViolation = 32;
constexpr int InvalidNumericInput = 106;

// Decimal exponents from this magnitude on are out of range whatever the digits.
constexpr std::int64_t ExponentLimit = 5120;
// Exponent digits and fraction digits are counted up to here; anything beyond is out of range.
constexpr std::int64_t CountCap = std::int64_t{1} << 40;

// The smallest extended magnitude that rounds to infinity as a double: DBL_MAX plus half an ulp.
constexpr long double FirstDoubleOverflow = 0x1.fffffffffffff8p+1023L;

bool IsBlank(int byte)
{
    return byte <= ' ';
}
bool IsDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

int CodeForOpenError(int error, const std::string& fileName)
{
    switch (error) {
    case ENOENT: {
        // 2 when the folder exists, 3 when the path to it does not lead to a folder.
        const auto slash = fileName.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : fileName.substr(0, slash);
        struct stat info;
        return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? FileNotFound
                                                                         : PathNotFound;
    }
    case ENOTDIR:
        return PathNotFound;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return AccessDenied;
    default:
        return error;
    }
}

int CodeForReadError(int error)
{
    return error == EISDIR ? AccessDenied : error;
}

// The open number file; closed on every path. Close() reports a failure to close.
class ReadOnlyFile
{
  public:
    explicit ReadOnlyFile(const std::string& fileName)
    {
        if (fileName.find('\0') != std::string::npos)
            throw EInOutError(EINVAL);
        do
            fd_ = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            throw EInOutError(CodeForOpenError(errno, fileName));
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
            throw EInOutError(errno);
    }

  private:
    // A read lease is refused with EAGAIN while any process has the file open for writing. The
    // lease is released at once; where leases are refused for other reasons the check is skipped.
    void RefuseIfOpenForWriting()
    {
        if (fcntl(fd_, F_SETLEASE, F_RDLCK) == 0)
            fcntl(fd_, F_SETLEASE, F_UNLCK);
        else if (errno == EAGAIN)
            throw EInOutError(SharingViolation);
    }

    int fd_ = -1;
};

// The file's bytes up to its end marker or physical end, read in chunks of 128 bytes.
class ByteSource
{
  public:
    explicit ByteSource(int fd) : fd_(fd) {}

    // The next byte, or AtEnd at the end marker (never consumed) or the physical end.
    int Peek()
    {
        if (next_ == filled_ && !Refill())
            return AtEnd;
        const int byte = buffer_[next_];
        return byte == EndMarker ? AtEnd : byte;
    }
    void Advance() { ++next_; }

  private:
    bool Refill()
    {
        if (physicalEnd_)
            return false;
        ssize_t got;
        do
            got = read(fd_, buffer_, ReadChunk);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            throw EInOutError(CodeForReadError(errno));
        next_ = 0;
        filled_ = static_cast<int>(got);
        physicalEnd_ = got == 0;
        return !physicalEnd_;
    }

    int fd_;
    unsigned char buffer_[ReadChunk];
    int next_ = 0;
    int filled_ = 0;
    bool physicalEnd_ = false;
};

// v := v * 10 + digit in the extended format, rounding at each operation. The value is kept as an
// exact integer while it fits in 64 bits, where the extended steps are exact too.
class Mantissa
{
  public:
    void AddDigit(int digit)
    {
        if (!extended_) {
            if (exact_ <= (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                exact_ = exact_ * 10 + digit;
                return;
            }
            extended_ = true;
            value_ = static_cast<long double>(exact_);
        }
        value_ = value_ * 10;
        value_ = value_ + digit;
    }
    long double Value() const { return extended_ ? value_ : static_cast<long double>(exact_); }

  private:
    std::uint64_t exact_ = 0;
    long double value_ = 0;
    bool extended_ = false;
};

long double Product(long double value, long double factor)
{
    const long double product = value * factor;
    if (std::isinf(product))
        throw EOverflow();
    return product;
}

// v * 10^p for |p| < 5120, by the three tables: p = 512c + 32b + a.
long double Scale(long double value, int p)
{
    const int magnitude = p < 0 ? -p : p;
    const int a = magnitude % 32, b = magnitude / 32 % 16, c = magnitude / 512;
    if (p > 0) {
        value = Product(value, TenPowers[a]);
        if (b > 0)
            value = Product(value, TenPowers32[b - 1]);
        if (c > 0)
            value = Product(value, TenPowers512[c - 1]);
    } else if (p < 0) {
        value = value / TenPowers[a];
        if (b > 0)
            value = value / TenPowers32[b - 1];
        if (c > 0)
            value = value / TenPowers512[c - 1];
    }
    return value;
}

// The value of one token (a whole run of token bytes), consumed from the source:
// [sign] digits* ["." digits*] [("E"|"e") [sign] digits+], not empty after the sign.
double ReadNumber(ByteSource& source)
{
    enum class Part { Start, Sign, Integer, Fraction, ExponentMark, ExponentSign, Exponent };
    Part part = Part::Start;
    bool negative = false, exponentNegative = false;
    Mantissa mantissa;
    std::int64_t fractionDigits = 0, exponent = 0;

    for (int byte = source.Peek(); byte != AtEnd && !IsBlank(byte); byte = source.Peek()) {
        source.Advance();
        if (IsDigit(byte)) {
            const int digit = byte - '0';
            switch (part) {
            case Part::Start:
            case Part::Sign:
            case Part::Integer:
                part = Part::Integer;
                mantissa.AddDigit(digit);
                break;
            case Part::Fraction:
                mantissa.AddDigit(digit);
                fractionDigits += fractionDigits < CountCap;
                break;
            case Part::ExponentMark:
            case Part::ExponentSign:
            case Part::Exponent:
                part = Part::Exponent;
                if (exponent < CountCap)
                    exponent = exponent * 10 + digit;
                break;
            }
        } else if ((byte == '+' || byte == '-') &&
                   (part == Part::Start || part == Part::ExponentMark)) {
            if (part == Part::Start)
                negative = byte == '-';
            else
                exponentNegative = byte == '-';
            part = part == Part::Start ? Part::Sign : Part::ExponentSign;
        } else if (byte == '.' && part <= Part::Integer) {
            part = Part::Fraction;
        } else if ((byte == 'E' || byte == 'e') && part <= Part::Fraction) {
            part = Part::ExponentMark;
        } else {
            throw EInOutError(InvalidNumericInput);
        }
    }
    if (part == Part::Sign || part == Part::ExponentMark || part == Part::ExponentSign)
        throw EInOutError(InvalidNumericInput);

    long double value = mantissa.Value();
    if (value != 0) {
        if (std::isinf(value))
            throw EOverflow();
        // An exponent beyond the 32-bit range is out of range, whatever the fraction digits.
        const std::int64_t x = exponentNegative ? -exponent : exponent;
        const std::int64_t p = x > std::numeric_limits<std::int32_t>::max()   ? ExponentLimit
                               : x < std::numeric_limits<std::int32_t>::min() ? -ExponentLimit
                                                                              : x - fractionDigits;
        if (p >= ExponentLimit)
            throw EOverflow();
        value = p <= -ExponentLimit ? 0 : Scale(value, static_cast<int>(p));
    }
    if (negative)
        value = -value;
    if (std::fabs(value) >= FirstDoubleOverflow)
        throw EOverflow();
    return static_cast<double>(value);
}

} // namespace

int LoadNumbers(const std::string& fileName, TNumberArray& destination)
{
    ReadOnlyFile file(fileName);
    ByteSource source(file.Descriptor());
    int count = 0;
    while (count < MaxNumbers) {
        int byte = source.Peek();
        while (byte != AtEnd && IsBlank(byte)) {
            source.Advance();
            byte = source.Peek();
        }
        if (byte == AtEnd)
            break;
        destination[count++] = ReadNumber(source);
    }
    file.Close();
    return count;
}
