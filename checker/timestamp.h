// release-check imprint and timestamp: the release step's own RFC 3161
// timestamp of its signature, asked for by scripts/sign, the server's
// reply read here with OpenSSL's CMS, which reads every form of
// certificate a token's set may hold (an attribute certificate among the
// authority's, say), where its PKCS#7 reads X.509 certificates alone.
#ifndef CHECKER_TIMESTAMP_H
#define CHECKER_TIMESTAMP_H

#include "openssl.h"

#include <string>
#include <string_view>

// The token of REPLY, an RFC 3161 TimeStampResp, into *token, and its
// TSTInfo into *tst: the reply granted (with modifications or not), its
// token a SignedData of a TSTInfo. False otherwise, with *why saying what
// the server did, to follow its name: "did not grant the request:
// rejection, badAlg: ...", with the status, failure information and text
// it sent.
bool ReadReply(std::string_view reply, std::string *token, TstInfo *tst, std::string *why);

// FILE, a signed program, with the token of REPLY, the answer of SERVER
// (as messages name it) to REQUEST, as its signature's unsigned attribute
// 1.3.6.1.4.1.311.3.3.1, into *out: REQUEST must ask for the SHA-256 digest
// of the signature's value, and the token stamp that with REQUEST's nonce.
// False, with *why saying what is wrong, otherwise.
bool AttachReply(std::string_view file, std::string_view request, std::string_view reply, const std::string &server,
                 std::string *out, std::string *why);

// The SHA-256 digest of the value of FILE's signature, what a timestamp of
// it stamps. False, with *why saying what is wrong, when FILE is no signed
// program.
bool SignatureImprint(std::string_view file, std::string *imprint, std::string *why);

int ImprintCommand(int argc, char **argv);
int TimestampCommand(int argc, char **argv);

#endif
