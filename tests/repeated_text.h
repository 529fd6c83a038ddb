// Long texts for the tests of a line's cut, in process and end to end.
#ifndef TESTS_REPEATED_TEXT_H
#define TESTS_REPEATED_TEXT_H

#include <string>

inline std::string Repeat(const std::string &text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; i++)
        repeated += text;
    return repeated;
}

// U+4E2D, two bytes in code page 936.
const std::string zhong = "\xD6\xD0";

#endif
