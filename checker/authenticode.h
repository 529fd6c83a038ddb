// The Authenticode signature of a 64-bit program, checked by its bytes
// with no root needed: that the key of the certificate it names made it,
// for this very file, and that it carries nothing nobody signed.
#ifndef CHECKER_AUTHENTICODE_H
#define CHECKER_AUTHENTICODE_H

#include "openssl.h"
#include "pe.h"

#include <ctime>
#include <string>
#include <string_view>

struct Signature {
    Pkcs7 pkcs7;
    X509 *signer = nullptr;    // among pkcs7's certificates
    std::string algorithm;     // of the file's digest, "SHA256"
    Pkcs7 token;               // the RFC 3161 timestamp, or none
    X509 *authority = nullptr; // among token's certificates
    std::time_t time = 0;      // the timestamp's
};

// Checks the signature of FILE, which ReadPe read as signed: one signer,
// whose content is SpcIndirectDataContent with FILE's digest; its signed
// attributes (contentType, messageDigest) right, and signed by the key of
// the certificate it names; its certificates that signer's chain alone; no
// unsigned attribute but an RFC 3161 timestamp of this signature, itself
// checked the same way; SHA-256 or stronger throughout. False, with *why
// saying what is wrong, otherwise.
bool CheckSignature(std::string_view file, const PeFile &pe, Signature *signature, std::string *why);

// The time as the checker shows it: "2026-12-24 12:00:00 UTC".
std::string ShowTime(std::time_t time);

#endif
