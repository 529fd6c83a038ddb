// The ledger: the file named by WSC_LEDGER, in which the stand-in accounts
// for what it handed out. It is written by the stand-in and read by the
// tests, so its wording lives here alone. A run's ledger reads
//   loaded from the system directory
//   error: product 2: released before its name was freed    (one per fault)
//   unloaded at exit: 3 lists, 6 products, 6 names
#ifndef STANDIN_LEDGER_H
#define STANDIN_LEDGER_H

#include <string>

const char kFromSystemDirectory[] = "the system directory";
const char kAtExit[] = "exit";
const char kAtFreeLibrary[] = "FreeLibrary";

inline std::string LedgerLoaded(const std::string &from)
{
    return "loaded from " + from + "\n";
}

inline std::string LedgerError(const std::string &what)
{
    return "error: " + what + "\n";
}

inline std::string LedgerUnloaded(const char *at, int lists, int products, int names)
{
    return std::string("unloaded at ") + at + ": " + std::to_string(lists) + " lists, " + std::to_string(products) +
           " products, " + std::to_string(names) + " names\n";
}

#endif
