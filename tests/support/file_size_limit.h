#pragma once

// A limit on the size of the files this process writes (ulimit -f), for as long as it
// lives: a write past it fails with EFBIG instead of raising SIGXFSZ. POSIX only.

#include <sys/resource.h>

#include <csignal>

namespace quarvane::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : oldSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
        set_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = set_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set_) {
            ::setrlimit(RLIMIT_FSIZE, &old_);
        }
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds.
    bool set() const { return set_; }

  private:
    rlimit old_{};
    bool set_ = false;
    void (*oldSignal_)(int);
};

}  // namespace quarvane::test
