#include "web_host.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "quarvane/paths.h"

namespace quarvane {

namespace {

// Each call waits for the promise of its namesake in browser_handles.js; a negative
// answer is a failure whose description browser_error() gives.
// clang-format off
EM_ASYNC_JS(int, browser_list, (int folder, char** text, double* size), {
    return await Module.browser.list(folder, text, size);
});
EM_ASYNC_JS(int, browser_open_folder, (int folder, const char* name), {
    return await Module.browser.openFolder(folder, UTF8ToString(name));
});
EM_ASYNC_JS(int, browser_open_file, (int folder, const char* name, int write), {
    return await Module.browser.openFile(folder, UTF8ToString(name), write);
});
EM_ASYNC_JS(int, browser_length, (int file, double* size), {
    return await Module.browser.length(file, size);
});
EM_ASYNC_JS(double, browser_read, (int file, std::uint8_t* into, double size), {
    return await Module.browser.read(file, into, size);
});
EM_ASYNC_JS(double, browser_write, (int file, double offset, const std::uint8_t* from,
                                    double size), {
    return await Module.browser.write(file, offset, from, size);
});
EM_ASYNC_JS(int, browser_flush, (int file), {
    return await Module.browser.flush(file);
});
EM_ASYNC_JS(int, browser_close, (int file), {
    return await Module.browser.close(file);
});
EM_JS(int, browser_parent, (int folder), {
    return Module.browser.parent(folder);
});
EM_JS(void, browser_release, (int handle), {
    Module.browser.release(handle);
});
EM_JS(void, browser_will_read, (double count), {
    Module.browser.willRead(count);
});
EM_JS(char*, browser_error, (), {
    return Module.browser.error();
});
EM_JS(char*, browser_error_name, (), {
    return Module.browser.errorName();
});
// clang-format on

// Failures as the browser tells them: NotFoundError, NotAllowedError, ...
constexpr int kMissing = -2;  // nothing of that name
constexpr int kNotAFolder = -3;

std::string Taken(char* text) {
    std::string taken = text != nullptr ? text : "";
    std::free(text);
    return taken;
}

std::string LastError() {
    return Taken(browser_error());
}

// A failure's kind by the name of the browser's DOMException; the browser gives no
// system code.
ErrorKind KindOf(std::string_view name) {
    constexpr std::pair<std::string_view, ErrorKind> kKinds[] = {
        {"NotFoundError", ErrorKind::kNotFound},   {"NotAllowedError", ErrorKind::kPermission},
        {"SecurityError", ErrorKind::kPermission}, {"QuotaExceededError", ErrorKind::kNoSpace},
        {"NotReadableError", ErrorKind::kIo},      {"NoModificationAllowedError", ErrorKind::kBusy},
    };
    for (const auto& [known, kind] : kKinds) {
        if (name == known) {
            return kind;
        }
    }
    return ErrorKind::kOther;
}

[[noreturn]] void Fail() {
    const std::string description = LastError();
    throw FileError(description, {KindOf(Taken(browser_error_name())), {}});
}

class WebFile final : public FileHandle {
  public:
    explicit WebFile(int id) : id_(id) {}
    ~WebFile() override {
        if (id_ >= 0) {
            browser_release(id_);
        }
    }

    std::int64_t Length() override {
        double size = 0;
        if (browser_length(id_, &size) < 0) {
            Fail();
        }
        return static_cast<std::int64_t>(size);
    }
    std::size_t ReadAll(std::span<std::uint8_t> into) override {
        const double got = browser_read(id_, into.data(), static_cast<double>(into.size()));
        if (got < 0) {
            Fail();
        }
        return static_cast<std::size_t>(got);
    }
    std::size_t WriteAt(std::size_t offset, std::span<const std::uint8_t> from) override {
        const double stored = browser_write(id_, static_cast<double>(offset), from.data(),
                                            static_cast<double>(from.size()));
        if (stored < 0) {
            Fail();
        }
        return static_cast<std::size_t>(stored);
    }
    // The browser writes into a copy of the file, which takes its place here: a
    // failure leaves the file as it was.
    void Flush() override {
        if (browser_flush(id_) < 0) {
            Fail();
        }
    }
    void Close() override {
        const int id = std::exchange(id_, -1);
        if (browser_close(id) < 0) {
            Fail();
        }
    }

  private:
    int id_;
};

std::unique_ptr<FileHandle> OpenFile(int folder, const std::string& name, bool write) {
    const int id = browser_open_file(folder, name.c_str(), write ? 1 : 0);
    if (id < 0) {
        Fail();
    }
    return std::make_unique<WebFile>(id);
}

class WebFolder final : public FolderHandle {
  public:
    explicit WebFolder(int id) : id_(id) {}
    ~WebFolder() override { browser_release(id_); }

    std::unique_ptr<FileHandle> OpenForReading(const std::string& name) override {
        return OpenFile(id_, name, false);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& name) override {
        return OpenFile(id_, name, true);
    }
    FileId Id() override { return {0, static_cast<std::uint64_t>(id_)}; }

    // The entries come as one text: a kind ("f" a file, "d" a folder, "o" anything
    // else) and a name, each ended by a zero byte.
    FolderListing List(const EntryFilter& keep) override {
        FolderListing listing;
        char* text = nullptr;
        double size = 0;
        if (browser_list(id_, &text, &size) < 0) {
            listing.error = LastError();
            return listing;
        }
        const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
        std::string_view rest(text, static_cast<std::size_t>(size));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            const std::string_view record = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (record.empty()) {
                continue;
            }
            FolderEntry entry;
            entry.name = record.substr(1);
            entry.kind = record[0] == 'f'   ? EntryKind::kFile
                         : record[0] == 'd' ? EntryKind::kFolder
                                            : EntryKind::kOther;
            entry.hidden = entry.name.starts_with('.');
            if (!keep(entry)) {
                continue;
            }
            if (entry.kind == EntryKind::kFolder) {
                listing.folderIds.push_back({});
            }
            listing.entries.Add(entry);
        }
        return listing;
    }

    // A browser's handles carry no identity that outlasts them, and no link: a folder
    // is the one its name gives.
    OpenedFolder OpenFolder(const ListedFolder& folder) override {
        const int id = browser_open_folder(id_, folder.name.c_str());
        if (id == kMissing) {
            return OpenedFolder::Not(OpenedFolder::State::kMissing);
        }
        if (id == kNotAFolder) {
            return OpenedFolder::Not(OpenedFolder::State::kChanged);
        }
        if (id < 0) {
            return OpenedFolder::Not(OpenedFolder::State::kFailed, LastError());
        }
        return OpenedFolder::Held(std::make_unique<WebFolder>(id));
    }
    OpenedFolder OpenParent(const FileId&) override {
        const int id = browser_parent(id_);
        if (id < 0) {
            return OpenedFolder::Not(OpenedFolder::State::kMissing);
        }
        return OpenedFolder::Held(std::make_unique<WebFolder>(id));
    }
    // The page shows how many files a run has to go.
    void WillRead(const FolderEntries& files) override {
        browser_will_read(static_cast<double>(files.size()));
    }

  private:
    int id_;
};

}  // namespace

bool WebHost::IsRoot(std::string_view path) const {
    if (!path.empty() && IsSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return path == rootName_;
}

OpenedFolder WebHost::OpenFolder(const std::string& path) {
    if (!IsRoot(path)) {
        return OpenedFolder::Not(OpenedFolder::State::kMissing);
    }
    // The root stays the caller's: each folder holds a number of its own.
    const int id = browser_open_folder(root_, "");
    if (id < 0) {
        return OpenedFolder::Not(OpenedFolder::State::kFailed, LastError());
    }
    return OpenedFolder::Held(std::make_unique<WebFolder>(id));
}

bool WebHost::IsFolder(const std::string& path) {
    return IsRoot(path);
}

namespace {

// A path of a file of the root folder, as the log names it, split into its folder and
// its name.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {{}, path};
    }
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::unique_ptr<FileHandle> WebHost::OpenForReading(const std::string& path) {
    const auto [folder, name] = Split(path);
    if (!IsRoot(folder)) {
        throw FileError(std::strerror(ENOENT));
    }
    return OpenFile(root_, std::string(name), false);
}

std::unique_ptr<FileHandle> WebHost::OpenForWriting(const std::string& path) {
    const auto [folder, name] = Split(path);
    if (!IsRoot(folder)) {
        throw FileError(std::strerror(ENOENT));
    }
    return OpenFile(root_, std::string(name), true);
}

}  // namespace quarvane
