// The fewest system calls a walk of a tree of program files can make: the reference
// that bench/walk_calls.sh counts `quarvane-cli -r --check` against.
//
//   tree_walker DIR
//
// Each folder is opened relative to its parent (openat O_DIRECTORY, never through a
// link), told apart by one fstat, and listed by getdents64 until it gives nothing;
// each program file (a name ending in ".8xp", any case) is opened relative to its
// folder, measured by fstat and read whole by one read; then closed, and the folder
// after its last entry. Folders are gone into as the listing gives them, depth
// first; the types come from the listing. Prints the folders and files it read.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Counts {
    long folders = 0;
    long files = 0;
    long long bytes = 0;
};

// The entries of getdents64, as the kernel writes them.
struct Entry {
    std::uint64_t inode;
    std::int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsProgram(const char* name) {
    const std::size_t length = std::strlen(name);
    return length > 4 && ::strcasecmp(name + length - 4, ".8xp") == 0;
}

void ReadFile(int folder, const char* name, std::vector<char>& bytes, Counts& counts) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        counts.files += got >= 0 ? 1 : 0;
        counts.bytes += got > 0 ? got : 0;
    }
    ::close(fd);
}

// Walks the folder `fd` holds, and closes it.
void Walk(int fd, std::vector<char>& bytes, Counts& counts) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(fd);
        return;
    }
    ++counts.folders;
    alignas(8) char listing[32768];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, listing, sizeof listing);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const Entry*>(listing + at);
            at += entry->length;
            const char* name = entry->name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            if (entry->type == DT_DIR) {
                const int child = ::openat(fd, name, kFolderFlags);
                if (child >= 0) {
                    Walk(child, bytes, counts);
                }
            } else if (entry->type == DT_REG && IsProgram(name)) {
                ReadFile(fd, name, bytes, counts);
            }
        }
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tree_walker DIR\n");
        return 2;
    }
    const int top = ::open(argv[1], kFolderFlags & ~O_NOFOLLOW);
    if (top < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> bytes;
    Counts counts;
    Walk(top, bytes, counts);
    std::printf("%ld folders, %ld files, %lld bytes\n", counts.folders, counts.files, counts.bytes);
    return 0;
}
