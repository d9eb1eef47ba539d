#pragma once

// The host's files, with one chosen operation on one path made to fail for real:
// the bytes a short write stores do reach the disk.

#include <string>

#include "fake_file_system.h"

namespace quarvane::test {

class FaultyFileSystem final : public FileSystem {
  public:
    FaultyFileSystem(FileSystem& inner, std::string path, Fault fault)
        : inner_(inner), path_(std::move(path)), fault_(fault) {}

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override;
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override;

  private:
    FileSystem& inner_;
    std::string path_;
    Fault fault_;
};

}  // namespace quarvane::test
