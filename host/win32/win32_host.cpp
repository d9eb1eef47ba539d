// The host layer on Windows: wide-character calls, UTF-8 paths inside.

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "quarvane/file_system.h"
#include "quarvane/letter_case.h"
#include "quarvane/win32_text.h"

namespace quarvane {

namespace {

// The system's own description of an error code, without its line end.
std::string Describe(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string description =
        length > 0 ? Utf8(std::wstring_view(text, length)) : "Error " + std::to_string(code);
    ::LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == ' ')) {
        description.pop_back();
    }
    return description;
}

[[noreturn]] void ThrowLastError() {
    throw FileError(Describe(::GetLastError()));
}

class Win32Handle final : public FileHandle {
  public:
    explicit Win32Handle(HANDLE handle) : handle_(handle) {}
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

    void Close() override {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) {
            ThrowLastError();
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

// A path as the Win32 API is to take it: absolute and with the extended-length prefix,
// so that none of the system's rules rewrites a listed name (a trailing dot or space, a
// device name such as CON) and no length limit applies. Only the part before the first
// name is resolved by the system (the working folder, "C:" a drive's current folder,
// "\" the working drive's root); "." and ".." are taken out as text; every name after
// stays exactly as given.
std::wstring ApiPath(const std::string& path) {
    std::wstring text = Wide(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    if (text.starts_with(L"\\\\?\\")) {
        return text;
    }
    std::wstring base;  // the prefix and the root: "\\?\C:\" or "\\?\UNC\server\share\"
    std::wstring rest;  // the names below it
    const auto isDrive = [&](std::size_t at) {
        return text.size() >= at + 2 && text[at + 1] == L':' &&
               ((text[at] >= L'A' && text[at] <= L'Z') || (text[at] >= L'a' && text[at] <= L'z'));
    };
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

// Reading shares the file with other readers only; writing shares it with nobody, so
// a file that another program is writing is never read half-made, nor written over.
// `flags` FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused.
std::unique_ptr<FileHandle> Open(const std::string& path, DWORD access, DWORD share, DWORD flags) {
    const HANDLE handle = ::CreateFileW(ApiPath(path).c_str(), access, share, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    auto file = std::make_unique<Win32Handle>(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        throw FileError("Not a regular file.");
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        ThrowLastError();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw FileError("Is a link, not a program file.");
    }
    // Windows refuses to write a read-only file; a session that may (an administrator,
    // Wine's root) refuses it the same way.
    if ((access & GENERIC_WRITE) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw FileError(Describe(ERROR_ACCESS_DENIED));
    }
    return file;
}

bool IsDotOrDotDot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

class Win32Host final : public Host {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(path, GENERIC_READ, FILE_SHARE_READ, 0);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(path, GENERIC_READ | GENERIC_WRITE, 0, FILE_FLAG_OPEN_REPARSE_POINT);
    }
    bool IsLink(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesW(ApiPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

    // One FindFirstFileExW listing gives every name with its attributes, so no entry
    // costs a call of its own.
    FolderListing ListFolder(const std::string& folder, const EntryFilter& keep) override {
        FolderListing listing;
        std::wstring pattern = ApiPath(folder);
        if (!pattern.empty() && pattern.back() != L'\\') {
            pattern += L'\\';
        }
        pattern += L'*';
        WIN32_FIND_DATAW found{};
        const HANDLE search =
            ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            listing.missing = code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ||
                              code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME;
            if (!listing.missing) {
                listing.error = Describe(code);
            }
            return listing;
        }
        do {
            if (IsDotOrDotDot(found.cFileName)) {
                continue;
            }
            const DWORD attributes = found.dwFileAttributes;
            FolderEntry entry{
                .name = Utf8(found.cFileName),
                .kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
                                                                     : EntryKind::kFile,
                .hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0,
                .link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
            if (keep(entry)) {
                listing.entries.push_back(std::move(entry));
            }
        } while (::FindNextFileW(search, &found));
        const DWORD code = ::GetLastError();
        ::FindClose(search);
        if (code != ERROR_NO_MORE_FILES) {
            listing.error = Describe(code);
        }
        return listing;
    }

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

    std::string Resolved(const std::string& typed) override {
        return typed.empty() ? typed : Utf8(FullPathName(Wide(typed)));
    }

    // Anything but the folders programs are installed to, and writable.
    bool IsOwnFolder(const std::string& folder) override {
        const DWORD attributes = AttributesOf(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return false;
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

}  // namespace quarvane
