// release-check signature: a program's Authenticode signature, checked by
// its bytes, and with roots its chains.
#ifndef CHECKER_SIGNATURE_H
#define CHECKER_SIGNATURE_H

#include <openssl/x509.h>

#include <ctime>
#include <string>
#include <string_view>

enum { kSigned = 0, kRefused = 1, kUnsigned = 3 };

// Checks FILE: kUnsigned for a 64-bit program with no certificate table,
// kSigned when its signature passes CheckSignature and Windows' rules on
// its times, and, with ROOTS, its chain and the timestamp's reach them,
// each holding every certificate its signer carries. *report gets the lines for a human,
// *why what is wrong, *der the signature's DER without padding.
int CheckProgram(std::string_view file, STACK_OF(X509) * roots, std::time_t now, std::string *report, std::string *why,
                 std::string *der);

int SignatureCommand(int argc, char **argv);

#endif
