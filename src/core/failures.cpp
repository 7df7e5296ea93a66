#include "core/failures.h"

std::string EInOutError::MessageFor(int code)
{
    switch (code) {
    case FileNotFound:
        return "File not found";
    case PathNotFound:
        return "Invalid filename";
    case TooManyOpenFiles:
        return "Too many open files";
    case AccessDenied:
        return "File access denied";
    case ReadBeyondEnd:
        return "Read beyond end of file";
    case DiskFull:
        return "Disk full";
    case InvalidNumericInput:
        return "Invalid numeric input";
    default:
        return OtherMessage(code);
    }
}

std::string EInOutError::OtherMessage(int code)
{
    return "I/O error " + std::to_string(code);
}
