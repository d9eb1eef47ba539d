// The host layer on Windows: wide-character calls, UTF-8 paths inside.

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "../held_writes.h"
#include "quarvane/catalog.h"
#include "quarvane/file_system.h"
#include "quarvane/letter_case.h"
#include "quarvane/win32_text.h"

namespace quarvane {

namespace {

// The system's own description of an error code, without its line end: in the user's
// language once the program chose it, and in English where the system has it
// otherwise (the console's --json).
std::string Describe(DWORD code) {
    wchar_t* text = nullptr;
    const auto format = [&](DWORD language) {
        return ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0,
                                nullptr);
    };
    DWORD length = i18n::Translating() ? 0 : format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (length == 0) {
        length = format(0);
    }
    std::string description =
        length > 0 ? Utf8(std::wstring_view(text, length))
                   : i18n::Format(Tr("Error {code}"), {{"code", std::to_string(code)}});
    ::LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ')) {
        description.pop_back();
    }
    return description;
}

// The kind of an error and its name, "ERROR_FILE_NOT_FOUND" (its number where no name
// is known here).
ErrorCode CodeOf(DWORD code) {
    static constexpr struct {
        DWORD code;
        ErrorKind kind;
        const char* name;
    } kKnown[] = {
        {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound, "ERROR_FILE_NOT_FOUND"},
        {ERROR_PATH_NOT_FOUND, ErrorKind::kNotFound, "ERROR_PATH_NOT_FOUND"},
        {ERROR_BAD_NETPATH, ErrorKind::kNotFound, "ERROR_BAD_NETPATH"},
        {ERROR_ACCESS_DENIED, ErrorKind::kPermission, "ERROR_ACCESS_DENIED"},
        {ERROR_DISK_FULL, ErrorKind::kNoSpace, "ERROR_DISK_FULL"},
        {ERROR_HANDLE_DISK_FULL, ErrorKind::kNoSpace, "ERROR_HANDLE_DISK_FULL"},
        {ERROR_FILE_TOO_LARGE, ErrorKind::kTooLarge, "ERROR_FILE_TOO_LARGE"},
        {ERROR_CRC, ErrorKind::kIo, "ERROR_CRC"},
        {ERROR_IO_DEVICE, ErrorKind::kIo, "ERROR_IO_DEVICE"},
        {ERROR_READ_FAULT, ErrorKind::kIo, "ERROR_READ_FAULT"},
        {ERROR_WRITE_FAULT, ErrorKind::kIo, "ERROR_WRITE_FAULT"},
        {ERROR_GEN_FAILURE, ErrorKind::kIo, "ERROR_GEN_FAILURE"},
        {ERROR_WRITE_PROTECT, ErrorKind::kReadOnly, "ERROR_WRITE_PROTECT"},
        {ERROR_FILENAME_EXCED_RANGE, ErrorKind::kNameTooLong, "ERROR_FILENAME_EXCED_RANGE"},
        {ERROR_DIRECTORY, ErrorKind::kNotAFolder, "ERROR_DIRECTORY"},
        {ERROR_SHARING_VIOLATION, ErrorKind::kBusy, "ERROR_SHARING_VIOLATION"},
        {ERROR_LOCK_VIOLATION, ErrorKind::kBusy, "ERROR_LOCK_VIOLATION"},
        {ERROR_INVALID_NAME, ErrorKind::kOther, "ERROR_INVALID_NAME"},
        {ERROR_NOT_READY, ErrorKind::kIo, "ERROR_NOT_READY"},
    };
    for (const auto& known : kKnown) {
        if (known.code == code) {
            return {known.kind, known.name};
        }
    }
    return {ErrorKind::kOther, std::to_string(code)};
}

[[noreturn]] void ThrowError(DWORD code) {
    throw FileError(Describe(code), CodeOf(code));
}

[[noreturn]] void ThrowLastError() {
    ThrowError(::GetLastError());
}

class Win32Handle final : public FileHandle {
  public:
    Win32Handle(HANDLE handle, bool writing) : handle_(handle) {
        if (writing) {
            held_.emplace();
        }
    }
    ~Win32Handle() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;

    std::int64_t Length() override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size)) {
            ThrowLastError();
        }
        return size.QuadPart;
    }

    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        return Transfer(into.data(), into.size(), 0,
                        [this](void* at, DWORD count, OVERLAPPED* where, DWORD* moved) {
                            if (::ReadFile(handle_, at, count, moved, where)) {
                                return true;
                            }
                            return ::GetLastError() == ERROR_HANDLE_EOF;
                        });
    }

    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        return Transfer(const_cast<std::uint8_t*>(from.data()), from.size(), offset,
                        [this](void* at, DWORD count, OVERLAPPED* where, DWORD* moved) {
                            return ::WriteFile(handle_, at, count, moved, where) != FALSE;
                        });
    }

    void Flush() override {
        if (!::FlushFileBuffers(handle_)) {
            ThrowLastError();
        }
    }

    void Close() override {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        const BOOL closed = ::CloseHandle(handle);
        const DWORD error = ::GetLastError();
        held_.reset();
        if (!closed) {
            ThrowError(error);
        }
    }

  private:
    // Moves bytes at `offset` onwards until all are moved or the file ends.
    template <class Op>
    std::size_t Transfer(std::uint8_t* bytes, std::size_t size, std::size_t offset, Op op) {
        std::size_t done = 0;
        while (done < size) {
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(offset + done);
            DWORD moved = 0;
            if (!op(bytes + done, static_cast<DWORD>(size - done), &where, &moved)) {
                ThrowLastError();
            }
            if (moved == 0) {
                break;
            }
            done += moved;
        }
        return done;
    }

    HANDLE handle_;
    std::optional<HeldWrite> held_;  // while open for writing
};

std::wstring FullPathName(const std::wstring& text) {
    const DWORD length = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || ::GetFullPathNameW(text.c_str(), length, full.data(), nullptr) >= length) {
        return text;
    }
    full.resize(length - 1);
    return full;
}

// A whole path with each short name (an 8.3 alias, "LONG~EQH.8XP") replaced by the
// long name it stands for: the whole path where it names something, else its folder
// part (a directory text may end in the start of a name); as it is otherwise.
std::wstring LongNames(const std::wstring& full) {
    if (full.find(L'~') == std::wstring::npos) {
        return full;
    }
    const auto longName = [](const std::wstring& path) -> std::optional<std::wstring> {
        const DWORD length = ::GetLongPathNameW(path.c_str(), nullptr, 0);
        std::wstring out(length, L'\0');
        if (length == 0 || ::GetLongPathNameW(path.c_str(), out.data(), length) >= length) {
            return std::nullopt;
        }
        out.resize(length - 1);
        return out;
    };
    if (const auto whole = longName(full)) {
        return *whole;
    }
    const std::size_t last = full.rfind(L'\\');
    if (last != std::wstring::npos) {
        if (const auto folder = longName(full.substr(0, last + 1))) {
            return *folder + full.substr(last + 1);
        }
    }
    return full;
}

// A path as the Win32 API is to take it: absolute and with the extended-length prefix,
// so that none of the system's rules rewrites a listed name (a trailing dot or space, a
// device name such as CON) and no length limit applies. Only the part before the first
// name is resolved by the system (the working folder, "C:" a drive's current folder,
// "\" the working drive's root); "." and ".." are taken out as text; every name after
// stays exactly as given.
// Whether `text` holds a drive letter and its colon at `at`.
bool IsDriveAt(const std::wstring& text, std::size_t at) {
    return text.size() >= at + 2 && text[at + 1] == L':' &&
           ((text[at] >= L'A' && text[at] <= L'Z') || (text[at] >= L'a' && text[at] <= L'z'));
}

// A path in the extended-length form ("\\?\C:\...", "\\?\UNC\..."), which names exactly
// the file given, or a drive path in the device namespace ("\\.\C:\..."), which means
// the same: as the extended-length form, every name kept as it is; otherwise nothing.
std::optional<std::wstring> Verbatim(const std::wstring& text) {
    if (text.starts_with(L"\\\\?\\")) {
        return text;
    }
    if (text.starts_with(L"\\\\.\\") && IsDriveAt(text, 4)) {
        return L"\\\\?\\" + text.substr(4);
    }
    return std::nullopt;
}

std::wstring ApiPath(const std::string& path) {
    std::wstring text = Wide(path);
    if (const std::optional<std::wstring> verbatim = Verbatim(text)) {
        return *verbatim;
    }
    std::replace(text.begin(), text.end(), L'/', L'\\');
    std::wstring base;  // the prefix and the root: "\\?\C:\" or "\\?\UNC\server\share\"
    std::wstring rest;  // the names below it
    const auto isDrive = [&](std::size_t at) { return IsDriveAt(text, at); };
    if (isDrive(0) && text.size() >= 3 && text[2] == L'\\') {
        base = text.substr(0, 3);
        rest = text.substr(3);
    } else if (text.starts_with(L"\\\\")) {
        const std::size_t server = text.find(L'\\', 2);
        const std::size_t share =
            server == std::wstring::npos ? std::wstring::npos : text.find(L'\\', server + 1);
        const std::size_t end = share == std::wstring::npos ? text.size() : share;
        return L"\\\\?\\UNC\\" + text.substr(2, end - 2) + L"\\" +
               (end < text.size() ? text.substr(end + 1) : std::wstring());
    } else {
        std::wstring lead = L".";
        if (isDrive(0)) {
            lead = text.substr(0, 2);
            rest = text.substr(2);
        } else if (text.starts_with(L"\\")) {
            lead = L"\\";
            rest = text.substr(1);
        } else {
            rest = text;
        }
        std::wstring full = FullPathName(lead);
        if (!full.empty() && full.back() != L'\\') {
            full += L'\\';
        }
        if (full.size() < 3 || full[1] != L':') {
            return text;  // not a drive path: left to the system
        }
        base = full.substr(0, 3);
        rest = full.substr(3) + rest;
    }
    std::vector<std::wstring> names;
    std::size_t at = 0;
    while (at <= rest.size()) {
        const std::size_t end = std::min(rest.find(L'\\', at), rest.size());
        const std::wstring name = rest.substr(at, end - at);
        if (name == L"..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != L".") {
            names.push_back(name);
        }
        at = end + 1;
    }
    std::wstring result = L"\\\\?\\" + base;
    for (std::size_t i = 0; i < names.size(); ++i) {
        result += (i > 0 ? L"\\" : L"") + names[i];
    }
    if (!rest.empty() && rest.back() == L'\\' && !names.empty()) {
        result += L'\\';
    }
    return result;
}

// Whether the first of `api` and the folders above it that exists is a file, so that
// the path cannot name anything: the system says only that it is not found.
bool FileOnTheWay(std::wstring api) {
    const std::size_t root = api.find(L'\\', Verbatim(api) ? 4 : 0);
    while (api.size() > root + 1) {
        const DWORD attributes = ::GetFileAttributesW(api.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
        const DWORD code = ::GetLastError();
        const std::size_t last = api.rfind(L'\\');
        if ((code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) ||
            last == std::wstring::npos || last <= root) {
            return false;
        }
        api.resize(last);
    }
    return false;
}

std::string NotADirectory() {
    return std::make_error_code(std::errc::not_a_directory).message();
}

// Refuses a handle that is not a regular file, or is a link, and a read-only file
// for writing; the handle is closed with the file handle made of it.
std::unique_ptr<FileHandle> Checked(HANDLE handle, DWORD access) {
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    auto file = std::make_unique<Win32Handle>(handle, (access & GENERIC_WRITE) != 0);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        throw FileError(Tr("Not a regular file."));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        ThrowLastError();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw FileError(Tr("Is a link, not a program file."));
    }
    // Windows refuses to write a read-only file; a session that may (an administrator,
    // Wine's root) refuses it the same way.
    if ((access & GENERIC_WRITE) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ThrowError(ERROR_ACCESS_DENIED);
    }
    return file;
}

// Reading shares the file with other readers only; writing shares it with nobody, so
// a file that another program is writing is never read half-made, nor written over.
// Writing opens a link itself (FILE_FLAG_OPEN_REPARSE_POINT), which is then refused.
constexpr DWORD kReadAccess = GENERIC_READ;
constexpr DWORD kWriteAccess = GENERIC_READ | GENERIC_WRITE;
DWORD ShareFor(DWORD access) {
    return access == kReadAccess ? FILE_SHARE_READ : 0;
}

std::unique_ptr<FileHandle> Open(const std::string& path, DWORD access) {
    const DWORD flags = access == kWriteAccess ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    const std::wstring api = ApiPath(path);
    const HANDLE handle = ::CreateFileW(api.c_str(), access, ShareFor(access), nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND &&
        FileOnTheWay(api.substr(0, api.rfind(L'\\')))) {
        throw FileError(NotADirectory());
    }
    return Checked(handle, access);
}

// Opens `name` relative to the folder `folder` is open on, as CreateFileW would open a
// path (letter case ignored, synchronous); INVALID_HANDLE_VALUE and the last error set
// when it fails.
HANDLE OpenIn(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share,
              ULONG options) {
    std::wstring wide = Wide(name);
    UNICODE_STRING text{};
    text.Buffer = wide.data();
    text.Length = text.MaximumLength = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS result =
        ::NtCreateFile(&handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status,
                       nullptr, FILE_ATTRIBUTE_NORMAL, share, FILE_OPEN,
                       options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        ::SetLastError(::RtlNtStatusToDosError(result));
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

bool IsDotOrDotDot(std::wstring_view name) {
    return name == L"." || name == L"..";
}

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsMissing(DWORD code) {
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ||
           code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME;
}

// A folder held by a handle of its own, open for listing.
class Win32Folder final : public FolderHandle {
  public:
    Win32Folder(HANDLE handle, FileId id) : handle_(handle), id_(id) {}
    ~Win32Folder() override { ::CloseHandle(handle_); }
    Win32Folder(const Win32Folder&) = delete;
    Win32Folder& operator=(const Win32Folder&) = delete;

    // A handle that is a folder, or why it is not one: missing, a link when `noLinks`,
    // or not `expected`. The handle is closed unless it is kept.
    static OpenedFolder Take(HANDLE handle, const FileId* expected, bool noLinks) {
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            return IsMissing(code) ? OpenedFolder::Not(OpenedFolder::State::kMissing)
                                   : OpenedFolder::Not(OpenedFolder::State::kFailed, Describe(code),
                                                       CodeOf(code));
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle, &info)) {
            const DWORD code = ::GetLastError();
            ::CloseHandle(handle);
            return OpenedFolder::Not(OpenedFolder::State::kFailed, Describe(code), CodeOf(code));
        }
        const DWORD attributes = info.dwFileAttributes;
        const FileId id{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        using State = OpenedFolder::State;
        const State state = noLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                ? State::kLink
                            : (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? State::kMissing
                            : expected != nullptr && id != *expected       ? State::kChanged
                                                                           : State::kOpened;
        if (state != State::kOpened) {
            ::CloseHandle(handle);
            return OpenedFolder::Not(state);
        }
        return OpenedFolder::Held(std::make_unique<Win32Folder>(handle, id));
    }

    // The named folder, links followed.
    static OpenedFolder Named(const std::string& path) {
        std::wstring api = ApiPath(path.empty() ? "." : path);
        if (api.size() > 1 && api.back() == L'\\' && api[api.size() - 2] != L':') {
            api.pop_back();  // a drive's root keeps its separator
        }
        OpenedFolder opened =
            Take(::CreateFileW(api.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                 nullptr, false);
        if (opened.state == OpenedFolder::State::kMissing && FileOnTheWay(api)) {
            return OpenedFolder::Not(OpenedFolder::State::kFailed, NotADirectory());
        }
        return opened;
    }

    FileId Id() override { return id_; }

    // A removed folder is deleted, or has no links left; one whose device went away
    // answers nothing.
    bool Gone() override {
        FILE_STANDARD_INFO info{};
        return !::GetFileInformationByHandleEx(handle_, FileStandardInfo, &info, sizeof info) ||
               info.DeletePending || info.NumberOfLinks == 0;
    }

    bool Holds(const std::string& name) override {
        const HANDLE entry =
            OpenIn(handle_, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_REPARSE_POINT);
        if (entry == INVALID_HANDLE_VALUE) {
            return !IsMissing(::GetLastError());
        }
        ::CloseHandle(entry);
        return true;
    }

    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return OpenFile(name, kReadAccess);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return OpenFile(name, kWriteAccess);
    }

    // Every name with its attributes and its file number, many to a call.
    FolderListing List(const EntryFilter& keep) override {
        FolderListing listing;
        std::vector<std::uint64_t> buffer(8192);  // 64 KiB, aligned as the entries need
        FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
        for (;;) {
            if (!::GetFileInformationByHandleEx(handle_, kind, buffer.data(),
                                                static_cast<DWORD>(buffer.size() * 8))) {
                const DWORD code = ::GetLastError();
                if (code != ERROR_NO_MORE_FILES) {
                    listing.error = Describe(code);
                    listing.errorCode = CodeOf(code);
                }
                return listing;
            }
            kind = FileIdBothDirectoryInfo;
            const auto* at = reinterpret_cast<const std::uint8_t*>(buffer.data());
            for (;;) {
                const auto& found = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
                Add(found, keep, listing);
                if (found.NextEntryOffset == 0) {
                    break;
                }
                at += found.NextEntryOffset;
            }
        }
    }

    OpenedFolder OpenFolder(const ListedFolder& entry) override {
        return Take(
            OpenIn(handle_, entry.name, kFolderAccess, kShareAll,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT),
            &entry.id, true);
    }

    // The system opens no ".." relative to a handle: the parent is opened by the path
    // the folder has now, and must be the one expected.
    OpenedFolder OpenParent(const FileId& expected) override {
        std::wstring path(32768, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle_, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0 || length >= path.size()) {
            const DWORD code = ::GetLastError();
            return OpenedFolder::Not(OpenedFolder::State::kFailed, Describe(code), CodeOf(code));
        }
        path.resize(length);
        const std::size_t last = path.rfind(L'\\');
        if (last == std::wstring::npos) {
            return OpenedFolder::Not(OpenedFolder::State::kChanged);
        }
        path.resize(path[last - 1] == L':' ? last + 1 : last);
        return Take(
            ::CreateFileW(path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
            &expected, false);
    }

  private:
    std::unique_ptr<FileHandle> OpenFile(const std::string& name, DWORD access) {
        const ULONG options =
            FILE_NON_DIRECTORY_FILE | (access == kWriteAccess ? FILE_OPEN_REPARSE_POINT : 0);
        return Checked(OpenIn(handle_, name, access, ShareFor(access), options), access);
    }

    void Add(const FILE_ID_BOTH_DIR_INFO& found, const EntryFilter& keep,
             FolderListing& listing) const {
        const std::wstring_view name(found.FileName, found.FileNameLength / sizeof(wchar_t));
        if (IsDotOrDotDot(name)) {
            return;
        }
        const DWORD attributes = found.FileAttributes;
        const std::string utf8 = Utf8(name);
        FolderEntry entry;
        entry.name = utf8;
        entry.kind =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder : EntryKind::kFile;
        entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!keep(entry)) {
            return;
        }
        if (entry.kind == EntryKind::kFolder) {
            listing.folderIds.push_back(
                {id_.device, static_cast<std::uint64_t>(found.FileId.QuadPart)});
        }
        listing.entries.Add(entry);
    }

    const HANDLE handle_;
    const FileId id_;
};

class Win32Host final : public Host {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(path, kReadAccess);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(path, kWriteAccess);
    }
    bool IsLink(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesW(ApiPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    OpenedFolder OpenFolder(const std::string& path) override { return Win32Folder::Named(path); }

    bool IsFolder(const std::string& path) override {
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    bool IsFile(const std::string& path) override {
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    std::string HomeFolder() override { return KnownFolder(FOLDERID_Profile); }
    std::string DefaultFolder() override {
        const std::string documents = KnownFolder(FOLDERID_Documents);
        return documents.empty() ? HomeFolder() : documents;
    }

    // The extended-length form is taken as typed, and the device namespace's drive
    // path is the same; anything else as the system resolves it, a short name (an
    // 8.3 alias) made the long name it stands for, so that the log names the file.
    std::string Resolved(const std::string& typed) override {
        if (typed.empty()) {
            return typed;
        }
        const std::wstring wide = Wide(typed);
        const std::optional<std::wstring> verbatim = Verbatim(wide);
        return Utf8(verbatim ? *verbatim : LongNames(FullPathName(wide)));
    }

    // cmd and PowerShell hand "*" and "?" over as typed.
    bool ExpandsWildcards() override { return true; }
    // 32,767 UTF-16 units, each of them up to three bytes of UTF-8.
    std::size_t LongestPath() override { return 32767 * 3; }

    // Anything but the folders programs are installed to and the folder the installer
    // put this program in, and writable.
    bool IsOwnFolder(const std::string& folder) override {
        const DWORD attributes = AttributesOf(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return false;
        }
        for (const std::string& installed : RecordedInstallFolders()) {
            if (SameFolder(folder, installed)) {
                return false;
            }
        }
        for (const std::string& system :
             {KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86),
              UserProgramsFolder(), KnownFolder(FOLDERID_Windows)}) {
            if (!system.empty() && StartsWithFolder(folder, system)) {
                return false;
            }
        }
        return true;
    }

  private:
    // The folders the installer recorded (its Apps & Features entry's InstallLocation):
    // the user's own install and the install for everyone.
    static std::vector<std::string> RecordedInstallFolders() {
        static constexpr wchar_t kUninstallKey[] =
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarvane";
        std::vector<std::string> folders;
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            std::wstring text(MAX_PATH, L'\0');
            LSTATUS status = ERROR_MORE_DATA;
            DWORD size = 0;
            while (status == ERROR_MORE_DATA) {
                size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
                status = ::RegGetValueW(root, kUninstallKey, L"InstallLocation", RRF_RT_REG_SZ,
                                        nullptr, text.data(), &size);
                if (status == ERROR_MORE_DATA) {
                    text.resize(size / sizeof(wchar_t) + 1);
                }
            }
            // The size counts the final null.
            if (status == ERROR_SUCCESS && size > sizeof(wchar_t)) {
                text.resize(size / sizeof(wchar_t) - 1);
                folders.push_back(Utf8(text));
            }
        }
        return folders;
    }
    // Whether two paths name the same folder, letter case and trailing separators aside.
    static bool SameFolder(std::string_view one, std::string_view other) {
        const auto trimmed = [](std::string_view path) {
            while (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
                path.remove_suffix(1);
            }
            return path;
        };
        one = trimmed(one);
        other = trimmed(other);
        return !other.empty() && MatchedPrefix(one, other) == one.size();
    }
    // The user's own folder for programs, %LOCALAPPDATA%\Programs where the system
    // does not name it (Wine).
    static std::string UserProgramsFolder() {
        const std::string named = KnownFolder(FOLDERID_UserProgramFiles);
        const std::string local = KnownFolder(FOLDERID_LocalAppData);
        return !named.empty() ? named : local.empty() ? local : local + "\\Programs";
    }
    static std::string KnownFolder(const KNOWNFOLDERID& id) {
        wchar_t* path = nullptr;
        std::string text;
        if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) {
            text = Utf8(path);
        }
        ::CoTaskMemFree(path);
        return text;
    }
    // Whether `path` is `folder` or lies in it, letter case ignored.
    static bool StartsWithFolder(const std::string& path, const std::string& folder) {
        const std::optional<std::size_t> matched = MatchedPrefix(path, folder);
        return matched &&
               (*matched == path.size() || path[*matched] == '\\' || path[*matched] == '/');
    }
    static DWORD AttributesOf(const std::string& path) {
        return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(ApiPath(path).c_str());
    }
};

}  // namespace

Host& SystemHost() {
    static Win32Host host;
    return host;
}

std::unique_ptr<std::istream> OpenNameList(const std::string& path, std::string& error,
                                           ErrorCode& code) {
    const std::filesystem::path name(Wide(path));
    auto list = std::make_unique<std::ifstream>(name, std::ios::binary);
    const DWORD opened = ::GetLastError();
    std::error_code unused;
    if (!*list || std::filesystem::is_directory(name, unused)) {
        error = Describe(*list ? ERROR_DIRECTORY : opened);
        code = CodeOf(*list ? ERROR_DIRECTORY : opened);
        return nullptr;
    }
    return list;
}

}  // namespace quarvane
