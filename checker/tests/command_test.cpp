// release-check itself, run as the scripts run it: the arguments each
// command takes, and the bound of each file it reads, at the bound and one
// byte over.
#include "builder.h"
#include "file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Ran {
    int status; // the exit status, or 128 and the signal that ended it
    std::string out, err;
};

// A folder of its own for each test, removed with everything in it.
struct Folder {
    std::string path;
    std::vector<std::string> files;
    Folder()
    {
        char made[] = "/tmp/command_test.XXXXXX";
        if (!mkdtemp(made))
            throw std::runtime_error("cannot make a folder in /tmp");
        path = made;
    }
    std::string File(const std::string &name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }
    ~Folder()
    {
        for (const std::string &file : files)
            unlink(file.c_str());
        rmdir(path.c_str());
    }
};

Ran RunReleaseCheck(const std::vector<std::string> &arguments)
{
    Folder folder;
    const std::string out = folder.File("out"), err = folder.File("err");
    std::vector<char *> argv = {const_cast<char *>(RELEASE_CHECK)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, RELEASE_CHECK, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return {-1, "", "cannot run " RELEASE_CHECK};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Contents(out), Contents(err)};
}

struct Called {
    const char *title;
    std::vector<std::string> arguments;
    std::string usage;
};

class UsageTest : public testing::TestWithParam<Called> {};

TEST_P(UsageTest, SaysHowToCallIt)
{
    const Ran ran = RunReleaseCheck(GetParam().arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, GetParam().usage);
}

const std::string kCommands =
    "usage: release-check show | zip | record | signature | chain | imprint | timestamp ...\n";
const std::string kSignature = "usage: release-check signature [--roots FILE] [--label TEXT] [--der FILE] PROGRAM\n";
const std::string kChain = "usage: release-check chain --key FILE --certs FILE [--roots FILE] [--certs-label TEXT] "
                           "[--roots-label TEXT] --chain-out FILE --roots-out FILE\n";
const std::string kImprint = "usage: release-check imprint PROGRAM\n";
const std::string kTimestamp = "usage: release-check timestamp [--server TEXT] REQUEST REPLY PROGRAM OUT\n";
const std::vector<std::string> kChainArguments = {"chain",       "--key", "k",           "--certs", "c",
                                                  "--chain-out", "o",     "--roots-out", "r"};

std::vector<std::string> Plus(std::vector<std::string> arguments, const std::string &more)
{
    arguments.push_back(more);
    return arguments;
}

// One argument too many for each command, and one too few.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageTest,
    testing::Values(Called{"NoCommand", {}, kCommands}, Called{"UnknownCommand", {"verify", "a"}, kCommands},
                    Called{"ShowTwo", {"show", "a", "b"}, "usage: release-check show TEXT\n"},
                    Called{"ShowNone", {"show"}, "usage: release-check show TEXT\n"},
                    Called{"ZipThree", {"zip", "a", "b", "c"}, "usage: release-check zip ZIP FOLDER\n"},
                    Called{"ZipOne", {"zip", "a"}, "usage: release-check zip ZIP FOLDER\n"},
                    Called{"RecordTwo", {"record", "a", "b"}, "usage: release-check record BUILD.txt\n"},
                    Called{"RecordNone", {"record"}, "usage: release-check record BUILD.txt\n"},
                    Called{"SignatureTwo", {"signature", "a", "b"}, kSignature},
                    Called{"SignatureTwoAfterAnOption", {"signature", "--label", "x", "a", "b"}, kSignature},
                    Called{"SignatureNone", {"signature", "--label", "x"}, kSignature},
                    Called{"ChainOneMore", Plus(kChainArguments, "extra"), kChain},
                    Called{"ChainTwoMore", Plus(Plus(kChainArguments, "extra"), "more"), kChain},
                    Called{"ChainWithoutItsRootsOut", {kChainArguments.begin(), kChainArguments.end() - 2}, kChain},
                    Called{"ImprintTwo", {"imprint", "a", "b"}, kImprint}, Called{"ImprintNone", {"imprint"}, kImprint},
                    Called{"TimestampFive", {"timestamp", "a", "b", "c", "d", "e"}, kTimestamp},
                    Called{"TimestampThree", {"timestamp", "--server", "s", "a", "b", "c"}, kTimestamp}),
    [](const testing::TestParamInfo<Called> &info) { return std::string(info.param.title); });

struct Given {
    const char *title;
    std::vector<std::string> arguments; // before the file
    uint64_t size;
    std::string start; // the file's first bytes; zeros follow
    std::string said;  // on standard error, FILE standing for the file's path
};

class FileTest : public testing::TestWithParam<Given> {};

// Each file is made sparse: a bound of 64 MiB costs no 64 MiB of disk.
TEST_P(FileTest, ReadsWithinTheBound)
{
    Folder folder;
    const std::string path = folder.File("file");
    std::ofstream(path, std::ios::binary) << GetParam().start;
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(GetParam().size)), 0);
    std::vector<std::string> arguments = Plus(GetParam().arguments, path);
    if (arguments[0] == "zip")
        arguments.push_back(folder.path);
    std::string said = GetParam().said;
    if (const size_t at = said.find("FILE"); at != std::string::npos)
        said.replace(at, 4, path);
    const Ran ran = RunReleaseCheck(arguments);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, said);
}

const std::string kRecord = "BUILD.txt in the zip is not a release's record: ";

// Each command's bound, and a byte over it: the file at the bound is read
// (and found to be no zip, record or program). Files of two bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, FileTest,
    testing::Values(
        Given{"ZipAtTheBound", {"zip"}, 4 << 20, "PK", "cannot read FILE as a zip: Not a zip archive\n"},
        Given{"ZipOverTheBound", {"zip"}, (4 << 20) + 1, "PK", "FILE is over the bound of 4 MiB for a release\n"},
        Given{"RecordAtTheBound", {"record"}, 64 << 10, "", kRecord + "line 1 does not end in CR LF\n"},
        Given{"RecordOverTheBound", {"record"}, (64 << 10) + 1, "", kRecord + "it is over 64 KiB\n"},
        Given{"SignatureAtTheBound",
              {"signature"},
              64 << 20,
              "MZ",
              "the program: not a Windows program (no PE signature)\n"},
        Given{"SignatureOverTheBound", {"signature"}, (64 << 20) + 1, "MZ", "the program: is over 64 MiB\n"},
        Given{"TwoByteSignature",
              {"signature"},
              2,
              "MZ",
              "the program: not a Windows program (shorter than its MZ header)\n"},
        Given{"ImprintAtTheBound", {"imprint"}, 64 << 20, "MZ", "FILE: not a Windows program (no PE signature)\n"},
        Given{"ImprintOverTheBound", {"imprint"}, (64 << 20) + 1, "MZ", "FILE is over 67108864 bytes\n"},
        Given{"TwoByteZip", {"zip"}, 2, "PK", "cannot read FILE as a zip: Not a zip archive\n"},
        Given{"TwoByteRecord",
              {"record"},
              2,
              "\r\n",
              kRecord + "line 1 is not 'secstatus VERSION, built from commit COMMIT'\n"}),
    [](const testing::TestParamInfo<Given> &info) { return std::string(info.param.title); });

struct Read {
    const char *title;
    std::string bytes;
    bool over;
};

class ReadBoundedTest : public testing::TestWithParam<Read> {};

// Within a bound of 2 bytes, the file whole; beyond it, over.
TEST_P(ReadBoundedTest, GivesTheFileWholeWithinTheBound)
{
    Folder folder;
    const std::string path = folder.File("file");
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    std::string bytes, refusal;
    bool over = !GetParam().over;
    ASSERT_TRUE(ReadBounded(path.c_str(), 2, &bytes, &over, &refusal)) << refusal;
    EXPECT_EQ(over, GetParam().over);
    if (!over) {
        EXPECT_EQ(bytes, GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadBoundedTest,
                         testing::Values(Read{"Empty", "", false}, Read{"OneByte", "M", false},
                                         Read{"TwoBytes", "MZ", false}, Read{"ThreeBytes", "MZ\x90", true}),
                         [](const testing::TestParamInfo<Read> &info) { return std::string(info.param.title); });

} // namespace
