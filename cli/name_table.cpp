#include "quarvane/name_table.h"

#include <algorithm>
#include <numeric>

namespace quarvane {

namespace {

// The name's eight bytes as one number whose order is the order of the bytes.
std::uint64_t Key(const Variable& variable) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : variable.name) {
        key = (key << 8) | byte;
    }
    // The bytes after a NUL are not part of the name.
    const std::size_t size = variable.NameBytes().size();
    return size == 0 ? 0 : size == 8 ? key : key & ~(~std::uint64_t{0} >> (8 * size));
}

void PutLength(std::deque<char>& out, std::size_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

std::size_t TakeLength(const std::deque<char>& in, std::size_t& at) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(in[at++]);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return value;
        }
    }
}

}  // namespace

void NameTable::Add(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < static_cast<std::size_t>(layout::kMinLength) || !IsProgram(bytes)) {
        return;
    }
    const auto file = static_cast<std::uint32_t>(names_.size());
    Variables variables(bytes);
    while (const std::optional<Variable> variable = variables.Next()) {
        if (!variable->IsProgram()) {
            continue;
        }
        const std::uint64_t key = Key(*variable);
        if (names_.size() == file) {
            names_.push_back(key);
        } else if (key != names_.back() &&
                   std::none_of(more_.rbegin(), more_.rend(), [&](const auto& kept) {
                       return kept.second == file && kept.first == key;
                   })) {
            more_.emplace_back(key, file);
        }
    }
    if (names_.size() == file) {
        return;
    }
    std::size_t shared = 0;
    if (file % kRestart == 0) {
        restarts_.push_back(static_cast<std::uint32_t>(paths_.size()));
    } else {
        const std::size_t most = std::min(path.size(), last_.size());
        while (shared < most && path[shared] == last_[shared]) {
            ++shared;
        }
    }
    PutLength(paths_, shared);
    PutLength(paths_, path.size() - shared);
    paths_.insert(paths_.end(), path.begin() + static_cast<std::ptrdiff_t>(shared), path.end());
    last_.assign(path);
}

const std::string& NameTable::PathOf(std::uint32_t file) const {
    const std::uint32_t group = file / kRestart * kRestart;
    // Read on from the path given last where it comes before in the same group.
    const bool onward = !read_.empty() && readFile_ < file && readFile_ >= group;
    std::size_t at = onward ? readNext_ : restarts_[file / kRestart];
    std::string& path = read_;
    if (!onward) {
        path.clear();
    }
    for (std::uint32_t i = onward ? readFile_ + 1 : group; i <= file; ++i) {
        const std::size_t shared = TakeLength(paths_, at);
        const std::size_t rest = TakeLength(paths_, at);
        path.resize(shared);
        const auto from = paths_.begin() + static_cast<std::ptrdiff_t>(at);
        path.append(from, from + static_cast<std::ptrdiff_t>(rest));
        at += rest;
    }
    readFile_ = file;
    readNext_ = at;
    return path;
}

void NameTable::ForEachClash(const std::function<void(const Clash&)>& each) const {
    // Every (name, file) pair by its place, sorted by name and then by file: the first
    // names of the files, then their other names. Four bytes a pair, as the table is.
    const auto first = static_cast<std::uint32_t>(names_.size());
    const auto key = [&](std::uint32_t pair) {
        return pair < first ? names_[pair] : more_[pair - first].first;
    };
    const auto fileOf = [&](std::uint32_t pair) {
        return pair < first ? pair : more_[pair - first].second;
    };
    std::vector<std::uint32_t> pairs(names_.size() + more_.size());
    std::iota(pairs.begin(), pairs.end(), 0u);
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t x = key(a);
        const std::uint64_t y = key(b);
        return x != y ? x < y : fileOf(a) < fileOf(b);
    };
    // Files that all hold one name are in order already.
    if (!std::is_sorted(pairs.begin(), pairs.end(), before)) {
        std::sort(pairs.begin(), pairs.end(), before);
    }
    for (std::size_t from = 0; from < pairs.size();) {
        const std::uint64_t name = key(pairs[from]);
        std::size_t to = from + 1;
        while (to < pairs.size() && key(pairs[to]) == name) {
            ++to;
        }
        if (to - from >= 2) {
            // A path named twice is one file: its later places are dropped.
            std::vector<std::pair<std::size_t, std::uint32_t>> hashes;
            for (std::size_t i = from; i < to; ++i) {
                const std::uint32_t file = fileOf(pairs[i]);
                hashes.emplace_back(std::hash<std::string>{}(PathOf(file)), file);
            }
            std::sort(hashes.begin(), hashes.end());
            Clash clash;
            for (std::size_t i = 0; i < hashes.size(); ++i) {
                if (i == 0 || hashes[i].first != hashes[i - 1].first) {
                    clash.files.push_back(hashes[i].second);
                }
            }
            if (clash.files.size() >= 2) {
                std::sort(clash.files.begin(), clash.files.end());
                for (std::size_t k = 0; k < clash.name.size(); ++k) {
                    clash.name[k] = static_cast<std::uint8_t>(name >> (56 - 8 * k));
                }
                each(clash);
            }
        }
        from = to;
    }
}

}  // namespace quarvane
