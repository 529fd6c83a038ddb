// Files named from outside, opened without being waited on; and the
// checker's own output files.
#ifndef CHECKER_FILE_H
#define CHECKER_FILE_H

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

// An open file descriptor, closed with its owner.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// At most BOUND bytes of the regular file PATH into BYTES; OVER when it
// holds more. Opened without waiting, which a named pipe or a device would
// make it do. On failure, REFUSAL says why, naming PATH through ShowText.
bool ReadBounded(const char *path, uint64_t bound, std::string *bytes, bool *over, std::string *refusal);

// BYTES as the whole of the file PATH, made or emptied first: the files the
// checker writes are named by the scripts that run it.
bool WriteFile(const char *path, std::string_view bytes);

#endif
