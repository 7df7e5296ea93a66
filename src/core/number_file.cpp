#include "core/number_file.h"

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "core/failures.h"
#include "core/number_token.h"

namespace {

constexpr int EndMarker = 26;
constexpr int ReadChunk = 128;
// The progress step runs after this many bytes read, and after each wait for a pipe's writer.
constexpr std::uint64_t ProgressEveryBytes = 64 * 1024;
constexpr int LongestWaitMs = 50;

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
    explicit ReadOnlyFile(const std::string& fileName) : fileName_(fileName)
    {
        if (fileName.find('\0') != std::string::npos)
            throw FileFailure(EINVAL, fileName);
        // Non-blocking, so that a pipe nobody writes to reads as empty instead of hanging the
        // window at the open, and a silent writer is waited for in short polls (ByteSource).
        do
            fd_ = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            throw FileFailure(errno, fileName);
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
    // The failure for the host's error number of an operation on this file.
    EInOutError ErrorFor(int error) const { return FileFailure(error, fileName_); }

    void Close()
    {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR)
            throw ErrorFor(errno);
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

    const std::string& fileName_;
    int fd_ = -1;
};

// The file's bytes in chunks of 128: the unread part of the buffer, refilled when used up. Reports
// progress between refills; count is the number of values stored so far.
class ByteSource
{
  public:
    ByteSource(const ReadOnlyFile& file, const LoadProgressStep& progress, const int& count)
        : file_(file), progress_(progress), count_(count)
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
        while ((got = read(file_.Descriptor(), buffer_, ReadChunk)) < 0) {
            if (errno == EAGAIN)
                WaitForWriter();
            else if (errno != EINTR)
                throw file_.ErrorFor(errno);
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
    // Marks the buffered bytes before next as read.
    void Consume(const unsigned char* next)
    {
        assert(next_ <= next && next <= filled_);
        next_ = next;
    }

  private:
    // Only a pipe (or a device) with nothing to read yet gets here; a regular file never does.
    void WaitForWriter()
    {
        pollfd waiting = {file_.Descriptor(), POLLIN, 0};
        poll(&waiting, 1, LongestWaitMs);
        Report();
    }

    void Report() const
    {
        if (progress_ && !progress_(LoadProgress{bytesRead_, count_}))
            throw LoadCancelled();
    }

    const ReadOnlyFile& file_;
    const LoadProgressStep& progress_;
    const int& count_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t nextReport_ = ProgressEveryBytes;
    unsigned char buffer_[ReadChunk];
    const unsigned char* next_ = buffer_;
    const unsigned char* filled_ = buffer_;
    bool physicalEnd_ = false;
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
    ByteSource source(file, progress, count);
    while (count < MaxNumbers && SkipBlanks(source)) {
        NumberToken token;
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
