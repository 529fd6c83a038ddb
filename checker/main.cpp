// release-check COMMAND ARGUMENT...: the checks of a release that read
// bytes someone else made. Each command prints what it found on standard
// output and what is wrong on standard error, every outside text through
// ShowText, and ends with 0 when all is well, 1 when something is wrong and
// 2 when it was called wrongly.
#include "chain.h"
#include "record.h"
#include "show.h"
#include "signature.h"
#include "timestamp.h"
#include "zip_check.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// show TEXT: TEXT as ShowText shows it, without a line end, for a script
// that puts outside text into a message.
int Show(int argc, char **argv)
{
    if (argc != 1) {
        std::fputs("usage: release-check show TEXT\n", stderr);
        return 2;
    }
    std::fputs(ShowText(argv[0]).c_str(), stdout);
    return 0;
}

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);
};

// clang-format off
const Command commands[] = {
    {"show", Show},
    {"zip", ZipCommand},
    {"record", RecordCommand},
    {"signature", SignatureCommand},
    {"chain", ChainCommand},
    {"imprint", ImprintCommand},
    {"timestamp", TimestampCommand},
};
// clang-format on

} // namespace

int main(int argc, char **argv)
{
    for (const Command &command : commands) {
        if (argc >= 2 && std::strcmp(argv[1], command.name) == 0) {
            const int status = command.run(argc - 2, argv + 2);
            return std::fflush(stdout) == 0 ? status : 1;
        }
    }
    std::string names;
    for (const Command &command : commands)
        names += std::string(names.empty() ? "" : " | ") + command.name;
    std::fprintf(stderr, "usage: release-check %s ...\n", names.c_str());
    return 2;
}
