// A certificate's chain to roots that the caller names, and nothing else:
// no system store, no self-signed certificate from elsewhere.
#ifndef CHECKER_TRUST_H
#define CHECKER_TRUST_H

#include "openssl.h"

#include <ctime>
#include <string>

// The certificates of the PEM file PATH, at least one; LABEL names the file
// in messages.
bool ReadCertificates(const char *path, const std::string &label, Certificates *certificates, std::string *why);

// The roots of the PEM file PATH: self-signed certificates alone, since an
// intermediate there would let a chain pass that lacks it.
bool ReadRoots(const char *path, const std::string &label, Certificates *roots, std::string *why);

// The chain from LEAF through UNTRUSTED alone to one of ROOTS, each
// certificate current at WHEN, and each that names extended key usages
// naming PURPOSE (NID_code_sign, NID_time_stamp) among them. On success
// *chain holds it, LEAF first, the root last.
bool VerifyChain(X509 *leaf, STACK_OF(X509) * untrusted, STACK_OF(X509) * roots, std::time_t when, int purpose,
                 Certificates *chain, std::string *why);

#endif
