// The host file layer on Windows: wide-character calls, UTF-8 paths inside.

#include <windows.h>

#include <string>

#include "quarvane/file_system.h"
#include "quarvane/win32_text.h"

namespace quarvane {

namespace {

// The system's own description of an error code, without its line end.
[[noreturn]] void ThrowLastError() {
    // Read before anything else, since the calls below may set a new last error. For the same
    // reason, call this straight after the call that failed.
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    // The system allocates the text itself and stores its address through the fifth argument,
    // hence the cast of a pointer to a pointer. LocalFree gives the buffer back once the
    // description is copied.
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
    throw FileError(description);
}

// Sole owner of one open handle; INVALID_HANDLE_VALUE marks it as already closed.
class Win32Handle final : public FileHandle {
  public:
    explicit Win32Handle(HANDLE handle) : handle_(handle) {}
    ~Win32Handle() override {
        // A failed close goes unreported here, as a destructor must not throw; Close() is the way
        // to learn of it.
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
        return Transfer(into.data(), into.size(),
                        [this](void* at, DWORD count, OVERLAPPED* where, DWORD* moved) {
                            if (::ReadFile(handle_, at, count, moved, where)) {
                                return true;
                            }
                            // A read that starts at the end of the file fails with this code when
                            // it is given an OVERLAPPED. Taken as success with nothing moved, it
                            // ends Transfer's loop with a short count, not an error.
                            return ::GetLastError() == ERROR_HANDLE_EOF;
                        });
    }

    std::size_t WriteAll(std::span<const std::uint8_t> from) override {
        // The cast only fits Transfer's shared signature: WriteFile does not change the buffer.
        return Transfer(const_cast<std::uint8_t*>(from.data()), from.size(),
                        [this](void* at, DWORD count, OVERLAPPED* where, DWORD* moved) {
                            return ::WriteFile(handle_, at, count, moved, where) != FALSE;
                        });
    }

    void Close() override {
        const HANDLE handle = handle_;
        // Cleared before the call, so that the destructor does not close the handle again when
        // this throws.
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) {
            ThrowLastError();
        }
    }

  private:
    // Moves bytes at offset 0 onwards until all are moved or the file ends.
    template <class Op>
    std::size_t Transfer(std::uint8_t* bytes, std::size_t size, Op op) {
        std::size_t done = 0;
        while (done < size) {
            // Built anew each round to carry the offset explicitly, so the start does not depend
            // on where an earlier transfer left the file pointer. If 60 of 100 bytes move first,
            // the next round asks for 40 at offset 60.
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(done);
            DWORD moved = 0;
            if (!op(bytes + done, static_cast<DWORD>(size - done), &where, &moved)) {
                ThrowLastError();
            }
            // Without this, a call that succeeds but moves nothing would repeat forever.
            if (moved == 0) {
                break;
            }
            done += moved;
        }
        return done;
    }

    HANDLE handle_;
};

// Reading shares the file with other readers only; writing shares it with nobody, so
// a file that another program is writing is never read half-made, nor written over.
std::unique_ptr<FileHandle> Open(const std::string& path, DWORD access, DWORD share) {
    // OPEN_EXISTING neither creates a missing file nor truncates one that is there.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    // Owned before the type is checked, so that the throw below closes the handle.
    auto file = std::make_unique<Win32Handle>(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        throw FileError("Not a regular file.");
    }
    return file;
}

class Win32FileSystem final : public FileSystem {
  public:
    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return Open(path, GENERIC_READ, FILE_SHARE_READ);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return Open(path, GENERIC_WRITE, 0);
    }
};

}  // namespace

FileSystem& HostFileSystem() {
    // Made on the first call and shared by every caller; it holds no state of its own.
    static Win32FileSystem files;
    return files;
}

}  // namespace quarvane
