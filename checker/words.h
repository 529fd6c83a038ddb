// The little-endian words of the formats read here, PE and zip alike.
#ifndef CHECKER_WORDS_H
#define CHECKER_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// The little-endian word of SIZE bytes (at most 4) at AT, which the caller
// has checked lies inside BYTES.
inline uint32_t Word(std::string_view bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

#endif
