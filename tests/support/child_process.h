#pragma once

// Runs a program as a person's shell would, with text on its standard input.

#include <filesystem>
#include <string>
#include <vector>

namespace quarvane::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {},
                         const std::filesystem::path& workingFolder = {});

}  // namespace quarvane::test
