// A certificate's chain to roots that the caller names, and nothing else:
// no system store, no self-signed certificate from elsewhere.
#ifndef CHECKER_TRUST_H
#define CHECKER_TRUST_H

#include "openssl.h"

#include <ctime>
#include <string>

// What makes CERTIFICATE too weak to rely on, to follow its name
// ("whose key is ..."), or "" when nothing does: a key that is neither
// RSA of 2048 bits or more nor EC on P-256, P-384 or P-521; a signature by its issuer with
// a digest weaker than SHA-256 (a root's signature of itself is no
// one's assurance, and is left alone).
std::string Weakness(X509 *certificate);

// The certificates of the PEM file PATH, at least one; LABEL names the file
// in messages.
bool ReadCertificates(const char *path, const std::string &label, Certificates *certificates, std::string *why);

// The roots of the PEM file PATH: self-signed certificates alone, since an
// intermediate there would let a chain pass that lacks it.
bool ReadRoots(const char *path, const std::string &label, Certificates *roots, std::string *why);

// The chain from LEAF through UNTRUSTED alone to one of ROOTS, each
// certificate current at WHEN, and each that names extended key usages
// naming PURPOSE (NID_code_sign, NID_time_stamp) among them; for time
// stamping, LEAF must name it. On success
// *chain holds it, LEAF first, the root last.
bool VerifyChain(X509 *leaf, STACK_OF(X509) * untrusted, STACK_OF(X509) * roots, std::time_t when, int purpose,
                 Certificates *chain, std::string *why);

#endif
