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

// What keeps CERTIFICATE from being valid at WHEN, or "" when it is:
// valid from notBefore through notAfter, both included, as RFC 5280 and
// Windows have it.
std::string NotValidAt(X509 *certificate, std::time_t when);

// What keeps CERTIFICATE from serving PURPOSE (NID_code_sign,
// NID_time_stamp), to follow its name (" is not one for ..."), or "" when
// it serves it. One that names no extended key usage serves every purpose
// but time stamping, which RFC 3161 and Windows have it name.
std::string NotFor(X509 *certificate, int purpose);

// Whether CERTIFICATE names lifetime signing (1.3.6.1.4.1.311.10.3.13)
// among its purposes: Windows then lets its signatures lapse with it,
// timestamp or not.
bool ForLifetimeSigning(X509 *certificate);

// Whether CERTIFICATES hold CERTIFICATE, byte for byte.
bool Among(X509 *certificate, STACK_OF(X509) * certificates);

// The chain from LEAF through UNTRUSTED alone to one of ROOTS, each
// certificate valid at WHEN (see NotValidAt) and serving PURPOSE (see
// NotFor; below LEAF, naming no purpose serves time stamping too), its
// policy constraints kept. On success *chain holds it, LEAF first, the
// root last.
bool VerifyChain(X509 *leaf, STACK_OF(X509) * untrusted, STACK_OF(X509) * roots, std::time_t when, int purpose,
                 Certificates *chain, std::string *why);

#endif
