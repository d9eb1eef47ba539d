#include "quarvane/name_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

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

void PutLength(std::string& out, std::size_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

std::size_t TakeLength(const std::string& in, std::size_t& at) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(in[at++]);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return value;
        }
    }
}

// The length of the start two texts share, compared eight bytes at a time.
std::size_t SharedStart(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t shared = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; shared + 8 <= most; shared += 8) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a.data() + shared, 8);
            std::memcpy(&y, b.data() + shared, 8);
            if (x != y) {
                return shared + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
            }
        }
    }
    while (shared < most && a[shared] == b[shared]) {
        ++shared;
    }
    return shared;
}

// Sorts places by their keys, a byte at a time from the last, each byte's pass keeping
// the order of the one before, so that places of one key stay in their order; a byte
// that every key shares takes no pass. Four bytes a place more, and no comparison.
template <class Key>
void SortByKey(std::vector<std::uint32_t>& places, Key key) {
    constexpr std::size_t kBytes = 8;
    // The key's byte `b`, as an index (std::size_t is 32 bits in the browser).
    const auto byte = [](std::uint64_t value, std::size_t b) {
        return static_cast<std::size_t>((value >> (8 * b)) & 0xFF);
    };
    std::array<std::array<std::uint32_t, 256>, kBytes> counts{};
    for (const std::uint32_t place : places) {
        const std::uint64_t value = key(place);
        for (std::size_t b = 0; b < kBytes; ++b) {
            ++counts[b][byte(value, b)];
        }
    }
    std::vector<std::uint32_t> sorted;
    for (std::size_t b = 0; b < kBytes && !places.empty(); ++b) {
        std::array<std::uint32_t, 256>& count = counts[b];
        if (count[byte(key(places.front()), b)] == places.size()) {
            continue;
        }
        std::uint32_t at = 0;
        for (std::uint32_t& starts : count) {
            at += std::exchange(starts, at);
        }
        sorted.resize(places.size());
        for (const std::uint32_t place : places) {
            sorted[count[byte(key(place), b)]++] = place;
        }
        places.swap(sorted);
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
        // A group as long as the one before, most likely, and no longer than it holds.
        const std::size_t likely = paths_.empty() ? 0 : paths_.back().size();
        if (!paths_.empty()) {
            paths_.back().shrink_to_fit();
        }
        paths_.emplace_back().reserve(likely);
    } else {
        shared = SharedStart(path, last_);
    }
    std::string& group = paths_.back();
    PutLength(group, shared);
    PutLength(group, path.size() - shared);
    group.append(path.substr(shared));
    last_.assign(path);
}

const std::string& NameTable::PathOf(std::uint32_t file) const {
    const std::uint32_t first = file / kRestart * kRestart;
    const std::string& group = paths_[file / kRestart];
    // Read on from the path given last where it comes before in the same group.
    const bool onward = !read_.empty() && readFile_ < file && readFile_ >= first;
    std::size_t at = onward ? readNext_ : 0;
    std::string& path = read_;
    if (!onward) {
        path.clear();
    }
    for (std::uint32_t i = onward ? readFile_ + 1 : first; i <= file; ++i) {
        const std::size_t shared = TakeLength(group, at);
        const std::size_t rest = TakeLength(group, at);
        path.resize(shared);
        path.append(group, at, rest);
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
    SortByKey(pairs, key);
    std::vector<std::uint32_t> files;
    for (std::size_t from = 0; from < pairs.size();) {
        const std::uint64_t name = key(pairs[from]);
        std::size_t to = from + 1;
        while (to < pairs.size() && key(pairs[to]) == name) {
            ++to;
        }
        if (to - from >= 2) {
            // The files of the name in order (a file's other names come after the first
            // names), so that their paths are read on one from another.
            files.clear();
            for (std::size_t i = from; i < to; ++i) {
                files.push_back(fileOf(pairs[i]));
            }
            if (!std::is_sorted(files.begin(), files.end())) {
                std::sort(files.begin(), files.end());
            }
            // A path named twice is one file: its later places are dropped.
            std::vector<std::pair<std::size_t, std::uint32_t>> hashes;
            for (const std::uint32_t file : files) {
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
