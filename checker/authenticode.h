// The Authenticode signature of a 64-bit program, checked by its bytes
// with no root needed: that the key of the certificate it names made it,
// for this very file, and that it carries nothing nobody signed but its
// chains and, in its timestamp, one attribute certificate of a bounded size.
#ifndef CHECKER_AUTHENTICODE_H
#define CHECKER_AUTHENTICODE_H

#include "openssl.h"
#include "pe.h"

#include <ctime>
#include <string>
#include <string_view>

struct Signature {
    Cms cms;                         // the signature, as CMS reads it
    Certificates certificates;       // its X.509 certificates, copies counted once
    X509 *signer = nullptr;          // among certificates
    std::string algorithm;           // of the file's digest, "SHA256"
    Cms token;                       // the RFC 3161 timestamp, or none
    Certificates token_certificates; // token's, likewise
    X509 *authority = nullptr;       // among token_certificates
    std::time_t time = 0;            // the timestamp's
};

// The most certificates a signature or its timestamp may carry, of any
// form: real ones carry fewer than 10.
constexpr int kMostCertificates = 64;

// The largest attribute certificate a timestamp may carry, in bytes:
// Microsoft's servers' are some hundreds.
constexpr size_t kLargestAttributeCertificate = 4096;

// The unsigned attribute that holds a signature's RFC 3161 timestamp:
// what the check reads, and what the release step attaches.
constexpr char kTimestampAttribute[] = "1.3.6.1.4.1.311.3.3.1";

// Checks the signature of FILE, which ReadPe read as signed: DER
// throughout (the order of the SETs nobody signs aside); one signer, named
// by the exact bytes of one certificate's issuer and its serial number,
// and one digest; its content SpcIndirectDataContent with FILE's digest;
// its signed attributes (contentType, messageDigest) right, and signed by
// the key of the certificate it names, with RSA PKCS#1 v1.5 or ECDSA; its
// X.509 certificates that signer's chain alone, each strong (see
// Weakness), a copy of one counted as that one, other forms (attribute
// certificates) carried and never used, kMostCertificates at most; no
// unsigned attribute but an RFC 3161 timestamp of this signature, itself
// checked the same way; SHA-256 or stronger throughout. A legacy
// counter-signature and a nested signature are refused by name. False,
// with *why saying what is wrong, otherwise.
bool CheckSignature(std::string_view file, const PeFile &pe, Signature *signature, std::string *why);

// The time as the checker shows it: "2026-12-24 12:00:00 UTC".
std::string ShowTime(std::time_t time);

#endif
