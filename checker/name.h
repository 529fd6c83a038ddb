// The one way a certificate's name is shown, by the release step and the
// reviewer's verdict alike.
#ifndef CHECKER_NAME_H
#define CHECKER_NAME_H

#include <openssl/x509.h>

#include <string>

// NAME in the certificate's order, "CN=secstatus test signer, O=Example":
// each attribute by its short name (or its OID), each value in UTF-8
// through ShowText, with the characters that structure a name (",", "+",
// "=" and a leading "#") escaped by a backslash in values too, so that no
// two names show alike; entries of one multi-valued RDN joined by "+". A
// value that is not a valid string of its type shows as "#" and its bytes
// in hex. An empty name shows as "(no name)".
std::string ShowName(const X509_NAME *name);

#endif
