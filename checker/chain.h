// release-check chain: the certificates given with a key, checked before
// anything is signed with it.
#ifndef CHECKER_CHAIN_H
#define CHECKER_CHAIN_H

#include "openssl.h"

#include <ctime>
#include <string>

struct ChainLabels {
    std::string certificates; // names the certificates given, "the certificates of signer.p12"
    std::string roots;        // names the roots, "the roots in SECSTATUS_SIGN_ROOTS"
};

// Finds the signer among GIVEN (the certificate whose public key is KEY)
// and checks its chain through GIVEN alone to NAMED roots, or, when none
// are named (null), to a self-signed certificate given: current at NOW,
// for code signing at every link that names purposes, with every
// certificate given on it. *chain gets the certificates given in the
// chain's order, the signer first, *roots the roots it was checked
// against; false with *why saying what is wrong.
bool CheckKeyChain(EVP_PKEY *key, STACK_OF(X509) * given, STACK_OF(X509) * named, std::time_t now,
                   const ChainLabels &labels, std::string *report, std::string *why, Certificates *chain,
                   Certificates *roots);

int ChainCommand(int argc, char **argv);

#endif
