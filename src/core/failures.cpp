/*
 * Turns a failed file call's error number into an exception object that the caller throws.
 * FileFailure picks a code, whose text the EInOutError constructor takes from MessageFor; unmapped
 * numbers bypass that lookup and keep their value.
 */
#include "core/failures.h"

#include <cerrno>
#include <sys/stat.h>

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
    // SharingViolation has no case above, so it reads "I/O error 32".
    default:
        return OtherMessage(code);
    }
}

std::string EInOutError::OtherMessage(int code)
{
    return "I/O error " + std::to_string(code);
}

EInOutError FileFailure(int error, const std::string& fileName)
{
    switch (error) {
    case ENOENT: {
        const auto slash = fileName.rfind('/');
        // "data/a.txt" gives "data", "/a.txt" gives "/" (substr would give an empty path), and
        // "a.txt" or an empty name gives ".".
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : fileName.substr(0, slash);
        struct stat info;
        // stat follows symbolic links, so a link to a folder counts as one.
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
