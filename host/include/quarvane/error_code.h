#pragma once

#include <string>

namespace quarvane {

// What kind of failure a file operation met: what a script tells failures apart by,
// whatever the system and the language of its description.
enum class ErrorKind {
    kNotFound,     // no such file or folder
    kPermission,   // access refused
    kNoSpace,      // the device, or the user's quota, is full
    kTooLarge,     // past the file size limit
    kIo,           // the device failed to read or write
    kReadOnly,     // a read-only file system or medium
    kNameTooLong,  // a name or path longer than the system takes
    kNotAFolder,   // a part of the path is no folder
    kBusy,         // another program holds the file
    kOther,
};

// A failure's kind and the system's code for it, by its name: "ENOENT", on Windows
// "ERROR_FILE_NOT_FOUND"; empty for a failure the program finds itself.
struct ErrorCode {
    ErrorKind kind = ErrorKind::kOther;
    std::string name;
};

}  // namespace quarvane
