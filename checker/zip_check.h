// The release's zip, read through libzip before anything of it is used.
#ifndef CHECKER_ZIP_CHECK_H
#define CHECKER_ZIP_CHECK_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What a release's zip holds, in this order and nothing else.
constexpr std::array<const char *, 4> kReleaseEntries = {"secstatus.exe", "README.txt", "LICENSE", "BUILD.txt"};
// For the zip, and for its four files together: a release's are some 30 KiB.
constexpr uint64_t kReleaseBound = 4 * 1024 * 1024;

struct ReleaseFiles {
    std::array<std::string, kReleaseEntries.size()> bytes; // each entry's, in kReleaseEntries' order
    uint64_t total = 0;
};

// Reads the zip held in ZIP: exactly the release's entries, regular files,
// not encrypted, stored or deflated, within the bound, each unpacking to
// its listed size with its CRC, the local headers agreeing with the central
// directory (those of a zip that zip wrote to a pipe do not, and the
// refusal names that form). Fills FILES and returns true, or sets REFUSAL to what is wrong,
// naming the zip as SHOWN (a path through ShowText).
bool ReadReleaseZip(std::string_view zip, const std::string &shown, ReleaseFiles *files, std::string *refusal);

// zip ZIP FOLDER: the check, then each entry written to FOLDER/NAME.
int ZipCommand(int argc, char **argv);

#endif
