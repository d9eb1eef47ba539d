#pragma once

// The files and folders of the web page: the browser's directory and file handles (a
// folder the user picked, the page's private folder, or the files the user chose or
// dropped, held in memory), reached through the calls of browser_handles.js. Each call
// waits for the browser's answer (Asyncify), so that the run is the one the programs
// make.

#include <string>

#include "quarvane/file_system.h"

namespace quarvane {

class WebHost final : public Host {
  public:
    // `root` is the number browser_handles.js gave the folder handle the run is over;
    // `rootName` the name the log shows it by (its own name, or empty for files
    // chosen one by one).
    WebHost(int root, std::string rootName) : root_(root), rootName_(std::move(rootName)) {}

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override;
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override;
    bool IsLink(const std::string&) override { return false; }
    OpenedFolder OpenFolder(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool IsFile(const std::string&) override { return false; }
    std::string HomeFolder() override { return {}; }
    bool IsOwnFolder(const std::string&) override { return false; }

  private:
    bool IsRoot(std::string_view path) const;

    int root_;
    std::string rootName_;
};

}  // namespace quarvane
