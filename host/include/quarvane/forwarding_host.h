#pragma once

// A host laid over another that passes every call down to it. A host that changes
// only some calls (reading ahead, the tests' faults) derives from this and overrides
// just those.

#include "quarvane/file_system.h"

namespace quarvane {

class ForwardingHost : public Host {
  public:
    explicit ForwardingHost(Host& inner) : inner_(inner) {}

    std::unique_ptr<FileHandle> OpenForReading(const std::string& path) override {
        return inner_.OpenForReading(path);
    }
    std::unique_ptr<FileHandle> OpenForWriting(const std::string& path) override {
        return inner_.OpenForWriting(path);
    }
    void Answered() override { inner_.Answered(); }
    bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
    OpenedFolder OpenFolder(const std::string& path) override { return inner_.OpenFolder(path); }
    bool IsFolder(const std::string& path) override { return inner_.IsFolder(path); }
    bool IsFile(const std::string& path) override { return inner_.IsFile(path); }
    std::string HomeFolder() override { return inner_.HomeFolder(); }
    std::string DefaultFolder() override { return inner_.DefaultFolder(); }
    bool IsOwnFolder(const std::string& folder) override { return inner_.IsOwnFolder(folder); }
    std::string Resolved(const std::string& typed) override { return inner_.Resolved(typed); }
    bool ExpandsWildcards() override { return inner_.ExpandsWildcards(); }
    std::size_t OpenFilesLimit() override { return inner_.OpenFilesLimit(); }
    std::size_t LongestPath() override { return inner_.LongestPath(); }

  protected:
    Host& inner_;  // the host below
};

}  // namespace quarvane
