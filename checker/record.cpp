#include "record.h"

#include "file.h"

#include <cstdio>

namespace {

// Far more than a record's some 600 bytes.
constexpr size_t kRecordBound = 64 * 1024;

// Compares plain ranges, so the locale has no say and a negative char is simply no digit.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLowerHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool IsPackageName(char c)
{
    return IsLower(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
}
// The colon and the tilde allow versions such as "1:2.3~rc1-4".
bool IsPackageVersion(char c)
{
    return IsPackageName(c) || (c >= 'A' && c <= 'Z') || c == '~' || c == ':';
}
// Wider than a release version, which IsReleaseVersion checks afterwards. It has no comma, so the
// run stops before ", built from".
bool IsVersion(char c)
{
    return IsLowerHex(c) || IsLower(c) || c == '.' || c == '-' || c == '+';
}

// Takes LITERAL from the front of TEXT.
bool Take(std::string_view *text, std::string_view literal)
{
    // On a mismatch the text is left as it was, so a caller may try an optional part.
    if (text->substr(0, literal.size()) != literal)
        return false;
    text->remove_prefix(literal.size());
    return true;
}

// Takes the longest run of characters IN from the front of TEXT into RUN;
// true when its length is within MIN and MAX.
bool TakeRun(std::string_view *text, bool (*in)(char), size_t min, size_t max, std::string_view *run)
{
    // The run is not cut at MAX: 13 hex digits where 12 are wanted fail, instead of leaving one
    // behind. The text moves on even when the result is false, so callers then give up the line.
    size_t length = 0;
    while (length < text->size() && in((*text)[length]))
        length++;
    *run = text->substr(0, length);
    text->remove_prefix(length);
    return length >= min && length <= max;
}

// A decimal number without leading zeros, at most MAX.
bool TakeNumber(std::string_view *text, unsigned long max)
{
    std::string_view digits;
    // "0" passes and "01" does not. Over 10 digits are refused before stoul sees them.
    if (!TakeRun(text, IsDigit, 1, 10, &digits) || (digits.size() > 1 && digits[0] == '0'))
        return false;
    return std::stoul(std::string(digits)) <= max;
}

// X.Y.Z, each at most 65535 as the version resource holds them; or the
// snapshot of a commit, X.Y.Z-dev.N+g and 12 hex digits of its id.
bool IsReleaseVersion(std::string_view version)
{
    // The dot is wanted before the second and third numbers only.
    for (int part = 0; part < 3; part++) {
        if ((part > 0 && !Take(&version, ".")) || !TakeNumber(&version, 65535))
            return false;
    }
    if (version.empty())
        return true;
    // A snapshot looks like "1.2.3-dev.4+g0123456789ab". Anything after the twelfth digit is
    // refused.
    std::string_view commit;
    return Take(&version, "-dev.") && TakeNumber(&version, 999999999) && Take(&version, "+g") &&
           TakeRun(&version, IsLowerHex, 12, 12, &commit) && version.empty();
}

// The hex lengths of a SHA-1 and a SHA-256 id. TakeRun lets through the lengths between them,
// which this shuts out.
bool IsCommit(std::string_view id)
{
    return id.size() == 40 || id.size() == 64;
}

// "secstatus VERSION, built from commit COMMIT"
bool ReadHeading(std::string_view line, BuildRecord *fields)
{
    std::string_view version, commit;
    if (!Take(&line, "secstatus ") || !TakeRun(&line, IsVersion, 1, 64, &version) ||
        !Take(&line, ", built from commit ") || !TakeRun(&line, IsLowerHex, 40, 64, &commit) || !line.empty() ||
        !IsCommit(commit) || !IsReleaseVersion(version))
        return false;
    // Fields are set only once the whole line has matched.
    fields->version = version;
    fields->commit = commit;
    return true;
}

// "with no uncommitted changes, on Debian 12 (bookworm)."; the earliest
// records name the point release, 12.8.
bool ReadSystem(std::string_view line, BuildRecord *fields)
{
    if (!Take(&line, "with no uncommitted changes, on Debian "))
        return false;
    // Remembers where the number starts, so that its text can be cut out by length: "12.8
    // (bookworm)." has 16 characters, 12 remain after the number, and the first 4 are "12.8".
    const std::string_view from = line;
    // The point release is optional, but a dot must have a number after it: "12." is refused.
    if (!TakeNumber(&line, 9999) || (Take(&line, ".") && !TakeNumber(&line, 9999)))
        return false;
    const std::string_view debian = from.substr(0, from.size() - line.size());
    std::string_view codename;
    if (!Take(&line, " (") || !TakeRun(&line, IsLower, 1, 32, &codename) || !Take(&line, ").") || !line.empty())
        return false;
    fields->debian = debian;
    fields->codename = codename;
    return true;
}

// "    PACKAGE VERSION", in Debian's characters for each.
bool ReadPackage(std::string_view line, BuildRecord *fields)
{
    std::string_view name, version;
    // The minimum lengths make sure that name[0] and version[0] exist when they are read.
    if (!Take(&line, "    ") || !TakeRun(&line, IsPackageName, 2, 100, &name) ||
        !(IsLower(name[0]) || IsDigit(name[0])) || !Take(&line, " ") ||
        !TakeRun(&line, IsPackageVersion, 1, 100, &version) || !IsDigit(version[0]) || !line.empty())
        return false;
    fields->packages.emplace_back(name, version);
    return true;
}

// 64 hex digits are the 32 bytes of a SHA-256.
bool ReadChecksum(std::string_view line, BuildRecord *fields)
{
    std::string_view checksum;
    if (!Take(&line, "    ") || !TakeRun(&line, IsLowerHex, 64, 64, &checksum) || !line.empty())
        return false;
    fields->checksum = checksum;
    return true;
}

// The lines, each of which ended in CR LF; or the number of the first that
// did not.
size_t SplitLines(std::string_view record, std::vector<std::string_view> *lines)
{
    while (!record.empty()) {
        const size_t end = record.find('\n');
        // The test for end == 0 must come before record[end - 1]. A CR elsewhere stays in its
        // line, where no reader accepts it.
        if (end == std::string_view::npos || end == 0 || record[end - 1] != '\r')
            return lines->size() + 1;
        lines->push_back(record.substr(0, end - 1));
        record.remove_prefix(end + 1);
    }
    // Line numbers start at 1, so 0 is free to mean success. An empty record also gives 0, with no
    // lines, and is refused at the first line wanted.
    return 0;
}

std::string Line(size_t number)
{
    return "line " + std::to_string(number) + " ";
}

} // namespace

bool ReadBuildRecord(std::string_view record, BuildRecord *fields, std::string *refusal)
{
    std::vector<std::string_view> lines;
    if (const size_t bad = SplitLines(record, &lines)) {
        *refusal = Line(bad) + "does not end in CR LF";
        return false;
    }
    // The count of lines taken so far. It is thus also the number of the line just read, and the
    // index of the next one.
    size_t at = 0;
    // Line AT, the next, is the one PATTERN describes, as READ takes it.
    const auto next = [&](bool (*read)(std::string_view, BuildRecord *), const std::string &pattern) {
        at++;
        if (at > lines.size()) {
            *refusal = "it ends before line " + std::to_string(at) +
                       (pattern.empty() ? ", an empty one" : ", '" + pattern + "'");
            return false;
        }
        // A refusal may come after earlier lines have filled some fields, so FIELDS counts only
        // when the whole read returns true.
        if (read(lines[at - 1], fields))
            return true;
        *refusal = Line(at) + (pattern.empty() ? "is not empty" : "is not '" + pattern + "'");
        return false;
    };
    // These lambdas capture nothing, so they convert to the function pointer that next takes; the
    // unused parameter is there to fit its type.
    const auto empty = [](std::string_view line, BuildRecord *) { return line.empty(); };
    const auto toolchain = [](std::string_view line, BuildRecord *) {
        return line == "Toolchain (Debian package versions):";
    };
    // Earlier records said "SHA-256 of secstatus.exe:", before releases were signed.
    const auto sum = [](std::string_view line, BuildRecord *) {
        return line == "SHA-256 of secstatus.exe before signing:" || line == "SHA-256 of secstatus.exe:";
    };
    if (!next(ReadHeading, "secstatus VERSION, built from commit COMMIT") ||
        !next(ReadSystem, "with no uncommitted changes, on Debian NUMBER (CODENAME).") || !next(empty, "") ||
        !next(toolchain, "Toolchain (Debian package versions):") || !next(ReadPackage, "    PACKAGE VERSION"))
        return false;
    // Looks at the next line without taking it. If the record ends here, the loop stops and the
    // call for an empty line below reports it.
    while (at < lines.size() && !lines[at].empty()) {
        if (!next(ReadPackage, "    PACKAGE VERSION"))
            return false;
        for (size_t other = 0; other + 1 < fields->packages.size(); other++) {
            if (fields->packages[other].first == fields->packages.back().first) {
                *refusal = Line(at) + "names the package that line " + std::to_string(other + 5) + " names";
                return false;
            }
        }
    }
    if (!next(empty, "") || !next(sum, "SHA-256 of secstatus.exe before signing:") ||
        !next(ReadChecksum, "    CHECKSUM"))
        return false;
    // Even one more empty line is refused.
    if (at < lines.size()) {
        *refusal = Line(at + 1) + "follows the checksum, where a release's record ends";
        return false;
    }
    return true;
}

int RecordCommand(int argc, char **argv)
{
    if (argc != 1) {
        std::fputs("usage: release-check record BUILD.txt\n", stderr);
        return 2;
    }
    std::string record, refusal;
    bool over = false;
    if (!ReadBounded(argv[0], kRecordBound, &record, &over, &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    BuildRecord fields;
    if (over)
        refusal = "it is over 64 KiB";
    if (over || !ReadBuildRecord(record, &fields, &refusal)) {
        std::fprintf(stderr, "BUILD.txt in the zip is not a release's record: %s\n", refusal.c_str());
        return 1;
    }
    std::printf("version %s\ncommit %s\ndebian %s\ncodename %s\n", fields.version.c_str(), fields.commit.c_str(),
                fields.debian.c_str(), fields.codename.c_str());
    for (const auto &[name, version] : fields.packages)
        std::printf("package %s %s\n", name.c_str(), version.c_str());
    std::printf("checksum %s\n", fields.checksum.c_str());
    return 0;
}
