// The build record, BUILD.txt, read field by field before any of it is used.
#ifndef CHECKER_RECORD_H
#define CHECKER_RECORD_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct BuildRecord {
    std::string version;  // X.Y.Z, or X.Y.Z-dev.N+gHHHHHHHHHHHH for a snapshot
    std::string commit;   // 40 or 64 lowercase hex digits
    std::string debian;   // 12, or a point release such as 12.8 in the earliest records
    std::string codename; // bookworm
    std::vector<std::pair<std::string, std::string>> packages; // as the record lists them
    std::string checksum;                                      // of secstatus.exe before signing
};

// Reads RECORD as every release since the record began wrote it: each
// line in its place and its characters, CR LF line ends, the toolchain's
// packages as listed, nothing after the checksum. Fills FIELDS and returns
// true, or sets REFUSAL to the line that is wrong, never showing its bytes.
bool ReadBuildRecord(std::string_view record, BuildRecord *fields, std::string *refusal);

// record BUILD.txt: the fields, one a line, for a script to read.
int RecordCommand(int argc, char **argv);

#endif
