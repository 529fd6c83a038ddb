// The one way a certificate's name is shown, by the release step and the
// reviewer's verdict alike.
#ifndef CHECKER_NAME_H
#define CHECKER_NAME_H

#include <openssl/x509.h>

#include <string>

// NAME in the certificate's order, "CN=secstatus test signer, O=Example":
// each attribute by its short name (or its OID), each value in UTF-8
// through ShowText, with what RFC 4514 escapes (",", "+", "=", a leading
// "#", a leading or trailing space) and the quote that messages put it in
// escaped by a backslash, so that no two names show alike and a value of
// one space shows as "\ "; entries of one multi-valued RDN joined by "+".
// A value that is not a valid string of its type shows as "#" and its DER
// (tag, length and bytes) in hex. An empty name shows as "(no name)".
std::string ShowName(const X509_NAME *name);
// The certificate's subject, shown so, between double quotes.
std::string QuotedName(const X509 *certificate);

#endif
