// The readers' way to refuse: the reason where the caller asked for it, and
// false, in one return.
#ifndef CHECKER_FAIL_H
#define CHECKER_FAIL_H

#include <string>

inline bool Fail(std::string *why, const std::string &what)
{
    *why = what;
    return false;
}

#endif
