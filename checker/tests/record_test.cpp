#include "record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// 40 lowercase hex digits. Rows with a snapshot version repeat the first 12 after the g.
const std::string kCommit = "0f3c6e1d9a7b5c2e8f4a6b1c3d5e7f9a0b2c4d6e";
const std::string kChecksum = "349c6a47812ed12d6d9d14e758473fd01a9ec4df91ad79e21f3dc78c2cdf4672";
const std::vector<std::pair<std::string, std::string>> kToolchain = {
    {"binutils-mingw-w64-x86-64", "2.40-2+10.4"},
    {"cmake", "3.25.1-1"},
    {"g++-mingw-w64-x86-64-posix", "12.2.0-14+deb12u1+25.2+b1"},
    {"gcc-mingw-w64-x86-64-posix", "12.2.0-14+deb12u1+25.2+b1"},
    {"mingw-w64-common", "10.0.0-3"},
    {"mingw-w64-x86-64-dev", "10.0.0-3"},
    {"zip", "3.0-13+deb12u1"},
};

// A record as scripts/record.sh writes it, with the parts that changed
// over the releases given.
std::string Record(const std::string &version = "1.0.0", const std::string &system = "12 (bookworm)",
                   const std::vector<std::pair<std::string, std::string>> &toolchain = kToolchain,
                   const std::string &sum = "SHA-256 of secstatus.exe before signing:")
{
    std::string record = "secstatus " + version + ", built from commit " + kCommit + "\r\n" +
                         "with no uncommitted changes, on Debian " + system + ".\r\n\r\n" +
                         "Toolchain (Debian package versions):\r\n";
    for (const auto &[name, package_version] : toolchain)
        record += "    " + name + " " + package_version + "\r\n";
    return record + "\r\n" + sum + "\r\n    " + kChecksum + "\r\n";
}

// The record with its line NUMBER replaced by LINE, CR LF and all.
std::string WithLine(const std::string &record, int number, const std::string &line)
{
    // Lines count from 1, and each turn of the loop steps past one LF. The record must have the
    // line: past the last, find gives npos, and adding 1 wraps to 0.
    size_t start = 0;
    for (int i = 1; i < number; i++)
        start = record.find('\n', start) + 1;
    return record.substr(0, start) + line + record.substr(record.find('\n', start) + 1);
}

// The title becomes the test's name, so it must be unique and of letters and digits. The commit,
// codename and checksum are the same in all rows and are checked against constants.
struct Accepted {
    const char *title;
    std::string record;
    std::string version, debian;
    std::vector<std::pair<std::string, std::string>> toolchain;
};

class AcceptedRecordTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedRecordTest, GivesItsFields)
{
    BuildRecord fields;
    std::string refusal;
    // Stops the test here on a refusal and prints it, as the fields would mean nothing.
    ASSERT_TRUE(ReadBuildRecord(GetParam().record, &fields, &refusal)) << refusal;
    EXPECT_EQ(fields.version, GetParam().version);
    EXPECT_EQ(fields.commit, kCommit);
    EXPECT_EQ(fields.debian, GetParam().debian);
    EXPECT_EQ(fields.codename, "bookworm");
    // Compares the order too: the packages must come back as the record lists them.
    EXPECT_EQ(fields.packages, GetParam().toolchain);
    EXPECT_EQ(fields.checksum, kChecksum);
}

// Out of alphabetical order, and with an epoch, a tilde and a plus in a version, all of which must
// be accepted.
const std::vector<std::pair<std::string, std::string>> kOther = {{"zip", "3.0-13"}, {"cmake", "1:3.31.6-2~bpo12+1"}};

// Snapshot's 65535 is the largest number a version may have; the refused rows try 65536. Each
// system given here keeps the codename bookworm, which the test expects of every row.
INSTANTIATE_TEST_SUITE_P(
    Records, AcceptedRecordTest,
    testing::Values(
        // As today's scripts/record.sh and 29941f9's scripts/release write it.
        Accepted{"Today", Record(), "1.0.0", "12", kToolchain},
        // The first releases: the point release, and no signing yet.
        Accepted{"First", Record("1.0.0", "12.8 (bookworm)", kToolchain, "SHA-256 of secstatus.exe:"), "1.0.0", "12.8",
                 kToolchain},
        Accepted{"Snapshot", Record("1.2.65535-dev.17+g0f3c6e1d9a7b"), "1.2.65535-dev.17+g0f3c6e1d9a7b", "12",
                 kToolchain},
        Accepted{"Zeros", Record("0.0.0"), "0.0.0", "12", kToolchain},
        Accepted{"OtherToolchain", Record("1.0.0", "12 (bookworm)", kOther), "1.0.0", "12", kOther}),
    [](const testing::TestParamInfo<Accepted> &info) { return std::string(info.param.title); });

struct Refused {
    const char *title;
    std::string record;
    std::string refusal;
};

class RefusedRecordTest : public testing::TestWithParam<Refused> {};

TEST_P(RefusedRecordTest, NamesTheLine)
{
    BuildRecord fields;
    std::string refusal;
    // Goes on after a failure, so that the text is compared as well. What a refused record leaves
    // in the fields is not checked.
    EXPECT_FALSE(ReadBuildRecord(GetParam().record, &fields, &refusal));
    EXPECT_EQ(refusal, GetParam().refusal);
}

const std::string kLine1 = "line 1 is not 'secstatus VERSION, built from commit COMMIT'";
const std::string kLine2 = "line 2 is not 'with no uncommitted changes, on Debian NUMBER (CODENAME).'";
// Starts with a space because the rows put "line N" before it.
const std::string kPackage = " is not '    PACKAGE VERSION'";

INSTANTIATE_TEST_SUITE_P(
    Records, RefusedRecordTest,
    testing::Values(
        Refused{"HeadingTwice", "secstatus 1.0.0, built from commit " + kCommit + "\r\n" + Record(), kLine2},
        Refused{"EscapeInVersion", Record("1.0.0\x1b[2J"), kLine1},
        Refused{"EscapeInPackage", WithLine(Record(), 6, "    cmake 3.25.1-1\x1b[2J\x1b[Hsecstatus.exe: matches\r\n"),
                "line 6" + kPackage},
        Refused{"LfEnds", "secstatus 1.0.0, built from commit " + kCommit + "\n", "line 1 does not end in CR LF"},
        Refused{"LastLineLf", Record().substr(0, Record().size() - 2) + "\n", "line 14 does not end in CR LF"},
        Refused{"NoLastLineEnd", Record().substr(0, Record().size() - 2), "line 14 does not end in CR LF"},
        Refused{"LineAfterChecksum", Record() + "\r\n", "line 15 follows the checksum, where a release's record ends"},
        Refused{"VersionOver65535", Record("1.65536.0"), kLine1},
        Refused{"SnapshotOver65535", Record("65536.0.0-dev.1+g0f3c6e1d9a7b"), kLine1},
        Refused{"LeadingZero", Record("1.00.0"), kLine1}, Refused{"TwoNumbers", Record("1.1"), kLine1},
        Refused{"FourNumbers", Record("2.0.0.1"), kLine1},
        Refused{"ShortSnapshotCommit", Record("1.0.0-dev.3+g0f3c6e1d9a7"), kLine1},
        Refused{"UpperSnapshotCommit", Record("1.0.0-dev.3+g0F3C6E1D9A7B"), kLine1},
        Refused{"CommitOf41", WithLine(Record(), 1, "secstatus 1.0.0, built from commit " + kCommit + "0\r\n"), kLine1},
        Refused{
            "UpperCommit",
            WithLine(Record(), 1, "secstatus 1.0.0, built from commit 0F3C6E1D9A7B5C2E8F4A6B1C3D5E7F9A0B2C4D6E\r\n"),
            kLine1},
        Refused{"Ubuntu", Record("1.0.0", "24.04.1 LTS (Noble Numbat)"), kLine2},
        Refused{"Sid", Record("1.0.0", ""), kLine2},
        Refused{"NoToolchain", Record("1.0.0", "12 (bookworm)", {}), "line 5" + kPackage},
        Refused{"PackageTwice",
                Record("1.0.0", "12 (bookworm)", {{"cmake", "3.25.1-1"}, {"zip", "3.0-13"}, {"cmake", "3.25.1-1"}}),
                "line 7 names the package that line 5 names"},
        // Adjacent, as the first two and as two later lines, in another version.
        Refused{"FirstPackageTwice", Record("1.0.0", "12 (bookworm)", {{"cmake", "3.25.1-1"}, {"cmake", "3.25.1-1"}}),
                "line 6 names the package that line 5 names"},
        Refused{"PackageOnAdjacentLines",
                Record("1.0.0", "12 (bookworm)", {{"zip", "3.0-13"}, {"cmake", "3.25.1-1"}, {"cmake", "3.31.6-2"}}),
                "line 7 names the package that line 6 names"},
        Refused{"PackageInCapitals", Record("1.0.0", "12 (bookworm)", {{"CMake", "3.25.1-1"}}), "line 5" + kPackage},
        Refused{"PackageVersionNotANumber", Record("1.0.0", "12 (bookworm)", {{"cmake", "latest"}}),
                "line 5" + kPackage},
        Refused{"ChecksumShort", WithLine(Record(), 14, "    " + kChecksum.substr(1) + "\r\n"),
                "line 14 is not '    CHECKSUM'"},
        Refused{"OtherSum", WithLine(Record(), 13, "SHA-1 of secstatus.exe:\r\n"),
                "line 13 is not 'SHA-256 of secstatus.exe before signing:'"},
        Refused{"Truncated", Record().substr(0, Record().find("\r\n\r\nSHA") + 2),
                "it ends before line 12, an empty one"},
        Refused{"Empty", "", "it ends before line 1, 'secstatus VERSION, built from commit COMMIT'"},
        Refused{"Nul", WithLine(Record(), 3, std::string("\0\r\n", 3)), "line 3 is not empty"}),
    [](const testing::TestParamInfo<Refused> &info) { return std::string(info.param.title); });

} // namespace
