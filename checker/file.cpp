#include "file.h"

#include "show.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadBounded(const char *path, uint64_t bound, std::string *bytes, bool *over, std::string *refusal)
{
    // O_NONBLOCK keeps open from waiting on a FIFO without a writer, which fstat then lets the
    // code refuse.
    const Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat about;
    if (file.fd < 0 || fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        *refusal = ShowText(path) + " is not a file that can be read";
        return false;
    }
    *over = static_cast<uint64_t>(about.st_size) > bound;
    bytes->clear();
    char buffer[65536];
    while (!*over) {
        const ssize_t got = read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *refusal = "cannot read " + ShowText(path) + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        // Checked again after each read, as the file may grow after fstat.
        bytes->append(buffer, static_cast<size_t>(got));
        *over = bytes->size() > bound;
    }
    return true;
}

bool WriteFile(const char *path, std::string_view bytes)
{
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
