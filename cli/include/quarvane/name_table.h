#pragma once

// The calculator names of the programs of one invocation, and the files that hold each:
// two files that hold a program of one name replace each other on a calculator.
// Programs and protected programs share the calculator's program names. The table keeps
// a few bytes a file: each name as one number, and each path as the length of the start
// it shares with the one before and the rest.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarvane/program_file.h"

namespace quarvane {

class NameTable {
  public:
    // The program names of a checked file (see FileReport::bytes): those of its
    // variables that are programs. A file that holds no program is not kept.
    void Add(std::string_view path, std::span<const std::uint8_t> bytes);

    // A name that two or more files hold, and those files, in the order they were added
    // (a path added twice counts once).
    struct Clash {
        std::array<std::uint8_t, layout::kNameSize> name{};  // NULs after a short one
        std::vector<std::uint32_t> files;                    // see PathOf
    };
    // Each clash, in the order of the names' bytes.
    void ForEachClash(const std::function<void(const Clash&)>& each) const;
    // The path of a file, valid until the next call.
    const std::string& PathOf(std::uint32_t file) const;

  private:
    static constexpr std::uint32_t kRestart = 64;  // a whole path every so many
    std::deque<std::uint64_t> names_;              // the first program name of each file
    std::vector<std::pair<std::uint64_t, std::uint32_t>> more_;  // a file's other names
    // The paths, kRestart to a group: each as the length of the start it shares with the
    // one before (none, for a group's first) and the rest.
    std::deque<std::string> paths_;
    std::string last_;  // the path added last
    // The path PathOf gave last, and where the next one begins: the paths of a clash
    // are asked for in their order, each then read on from the one before.
    mutable std::uint32_t readFile_ = 0;
    mutable std::size_t readNext_ = 0;
    mutable std::string read_;
};

}  // namespace quarvane
