/*
 * Gives a test a folder of its own with a random name, and helpers that read and write whole files
 * in it. The constructor either makes a new folder or throws, so a finished object has one to
 * remove. The destructor walks the tree to restore rights before it deletes anything, and uses the
 * calls that report through an error code, as an exception leaving a destructor would end the
 * program.
 */
#include "temp_folder.h"

#include "quarvane/paths.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quarvane::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // One generator serves the whole process and is seeded once, so folders made one after another
    // draw different names.
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("quarvane-test-" + std::to_string(random()));
        // False means the folder was there already; it is not taken over, since the destructor
        // would delete what it holds.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

// A test may have taken the owner's rights away from the folder or one inside it: they
// come back first. A folder that cannot be removed is said on standard error (the test
// command then fails on what is left).
TempFolder::~TempFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The rights must come back before the increment, which is when the walk enters this
        // folder. Links are passed over because the change would reach the folder they lead to.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        // The loop's condition tests the same variable, so a failure on one entry would otherwise
        // end the walk.
        error.clear();
    }
    error.clear();
    fs::remove_all(path_, error);
    if (error) {
        std::cerr << "cannot remove " << path_.string() << ": " << error.message() << '\n';
    }
}

std::string TempFolder::text() const {
    // The bytes are copied as UTF-8, where path::string() on Windows would convert to the narrow
    // code page.
    const std::u8string text = path_.u8string();
    return std::string(text.begin(), text.end()) + kPreferredSeparator;
}

fs::path TempFolder::Write(const std::string& name, const Bytes& bytes) const {
    const fs::path file = path_ / name;
    WriteFile(file, bytes);
    return file;
}

Bytes TempFolder::Read(const std::string& name) const {
    return ReadFile(path_ / name);
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace quarvane::test
