#include "quarvane/messages.h"

#include "quarvane/program_file.h"

namespace quarvane::msg {

namespace {

std::string Join(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

}  // namespace

std::string ScanningFile(std::string_view path) {
    return Join("Scanning file ", path);
}

// The length is shown with a blank in the sign position, so two blanks follow the colon.
std::string FileLength(std::int64_t length) {
    return Join("File length:  ", std::to_string(length), " bytes");
}

std::string TooShort(std::string_view path) {
    return Join("File ", path, " is too short to contain a TI83+ program.");
}

std::string TooLarge(std::string_view path) {
    return Join("File ", path, " is too large to contain a TI83+ program.");
}

std::string OriginalChecksum(std::int32_t sum) {
    return Join("Original Checksum: ", Hex2(sum));
}

std::string OriginalCalculatedChecksum(std::int32_t sum) {
    return Join("Original Calculated Checksum: ", Hex2(sum));
}

std::string Damaged(std::string_view path) {
    return Join("File ", path, " is damaged: its length does not match its header!");
}

std::string InvalidChecksum(std::string_view path) {
    return Join("File ", path, " has an invalid checksum!");
}

std::string InvalidIonHeader(std::string_view path) {
    return Join("File ", path, " has an invalid ion header!");
}

std::string NewChecksum(std::int32_t sum) {
    return Join("New Checksum: ", Hex2(sum));
}

std::string LeftLink(std::string_view path) {
    return Join("File ", path, " is a link and was left as it is.");
}

std::string Proceed(std::string_view path) {
    return Join("About to make changes to ", path, ".  Proceed?");
}

std::string ErrorOccurred(std::string_view description) {
    return Join("An error occurred: ", description);
}

std::string OnlyWritten(std::size_t stored, std::size_t length) {
    return "Only " + std::to_string(stored) + " of " + std::to_string(length) +
           " bytes could be written.";
}

std::string ProcessingFiles(std::string_view pattern) {
    return Join("Processing files: ", pattern);
}

std::string NoFilesFound(std::string_view pattern) {
    return Join("No Files Found matching ", pattern);
}

}  // namespace quarvane::msg
