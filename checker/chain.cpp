// release-check chain --key FILE --certs FILE [--roots FILE]
//                     [--certs-label TEXT] [--roots-label TEXT]
//                     --chain-out FILE --roots-out FILE
//
// Before a key signs: --key is its public key (PEM), --certs the
// certificates given with it (PEM, any order), --roots the roots to check
// against (PEM, self-signed certificates alone; optional). The signer is
// the certificate given whose public key is the key's, wherever it stands.
// Its chain must run through the certificates given alone to one of the
// roots named, which are then the only roots (a self-signed certificate
// given is none); with no roots named, a self-signed certificate given is
// the root, and the output says so. Each link current, and for code
// signing where it names purposes; a certificate given that is not on the
// chain is refused by name. The labels name the files in messages.
// --chain-out gets the certificates given, signer first, in the chain's
// order; --roots-out the roots checked against, for the signature's check.
//
// Standard output:
//   signer: NAME
//   chain: NAME            (each certificate above the signer, the root last)
//   root: among the roots named    (or: given with the key, as no roots are named)
// Status: 0 all is well, 1 refused (one line on standard error), 2 called
// wrongly.
#include "chain.h"

#include "fail.h"
#include "name.h"
#include "show.h"
#include "trust.h"

#include <openssl/pem.h>

#include <cstdio>
#include <cstring>

namespace {

bool Push(STACK_OF(X509) * certificates, X509 *certificate)
{
    if (!X509_up_ref(certificate))
        return false;
    if (sk_X509_push(certificates, certificate))
        return true;
    X509_free(certificate);
    return false;
}

bool WritePem(const char *path, STACK_OF(X509) * certificates)
{
    const std::unique_ptr<BIO, Freer<BIO_free>> file(BIO_new_file(path, "w"));
    bool written = file != nullptr;
    for (int i = 0; written && i < sk_X509_num(certificates); i++)
        written = PEM_write_bio_X509(file.get(), sk_X509_value(certificates, i)) == 1;
    return written && BIO_flush(file.get()) == 1;
}

int Usage()
{
    std::fputs("usage: release-check chain --key FILE --certs FILE [--roots FILE] [--certs-label TEXT]"
               " [--roots-label TEXT] --chain-out FILE --roots-out FILE\n",
               stderr);
    return 2;
}

} // namespace

bool CheckKeyChain(EVP_PKEY *key, STACK_OF(X509) * given, STACK_OF(X509) * named, std::time_t now,
                   const ChainLabels &labels, std::string *report, std::string *why, Certificates *chain,
                   Certificates *roots)
{
    X509 *signer = nullptr;
    for (int i = 0; i < sk_X509_num(given) && !signer; i++) {
        const EVP_PKEY *public_key = X509_get0_pubkey(sk_X509_value(given, i));
        if (public_key && EVP_PKEY_eq(public_key, key) == 1)
            signer = sk_X509_value(given, i);
    }
    if (!signer)
        return Fail(why, "no certificate in " + labels.certificates + " belongs to the key");
    roots->reset(sk_X509_new_null());
    for (int i = 0; i < sk_X509_num(named ? named : given); i++) {
        X509 *root = sk_X509_value(named ? named : given, i);
        if ((named || X509_self_signed(root, 1) == 1) && !Push(roots->get(), root))
            return Fail(why, "out of memory");
    }
    if (sk_X509_num(roots->get()) == 0)
        return Fail(why, "the certificate " + QuotedName(signer) + " has no root to verify against: " +
                             labels.certificates + " holds none, and no roots are named");
    Certificates verified;
    if (!VerifyChain(signer, given, roots->get(), now, NID_code_sign, &verified, why))
        return Fail(why, *why + " (the chain from " + labels.certificates +
                             "; the roots: " + (named ? labels.roots : "the self-signed certificates there") + ")");
    for (int i = 0; i < sk_X509_num(given); i++) {
        if (!Among(sk_X509_value(given, i), verified.get()))
            return Fail(why, "the certificate " + QuotedName(sk_X509_value(given, i)) + " in " + labels.certificates +
                                 " is not on the chain of the certificate " + QuotedName(signer));
    }
    chain->reset(sk_X509_new_null());
    *report = "signer: " + ShowName(X509_get_subject_name(signer)) + "\n";
    for (int i = 0; i < sk_X509_num(verified.get()); i++) {
        X509 *link = sk_X509_value(verified.get(), i);
        if (i > 0)
            *report += "chain: " + ShowName(X509_get_subject_name(link)) + "\n";
        if (Among(link, given) && !Push(chain->get(), link))
            return Fail(why, "out of memory");
    }
    *report += named ? "root: among " + labels.roots + "\n"
                     : "root: given in " + labels.certificates + ", as no roots are named\n";
    return true;
}

int ChainCommand(int argc, char **argv)
{
    const char *key_path = nullptr, *certs_path = nullptr, *roots_path = nullptr;
    const char *chain_out = nullptr, *roots_out = nullptr;
    ChainLabels labels;
    for (int at = 0; at < argc; at += 2) {
        const char *option = argv[at];
        const char *value = at + 1 < argc ? argv[at + 1] : nullptr;
        if (!value)
            return Usage();
        else if (std::strcmp(option, "--key") == 0)
            key_path = value;
        else if (std::strcmp(option, "--certs") == 0)
            certs_path = value;
        else if (std::strcmp(option, "--roots") == 0)
            roots_path = value;
        else if (std::strcmp(option, "--certs-label") == 0)
            labels.certificates = ShowText(value);
        else if (std::strcmp(option, "--roots-label") == 0)
            labels.roots = ShowText(value);
        else if (std::strcmp(option, "--chain-out") == 0)
            chain_out = value;
        else if (std::strcmp(option, "--roots-out") == 0)
            roots_out = value;
        else
            return Usage();
    }
    if (!key_path || !certs_path || !chain_out || !roots_out)
        return Usage();
    if (labels.certificates.empty())
        labels.certificates = ShowText(certs_path);
    if (labels.roots.empty() && roots_path)
        labels.roots = "the roots in " + ShowText(roots_path);
    std::string why;
    Certificates given, named, chain, roots;
    const std::unique_ptr<BIO, Freer<BIO_free>> key_file(BIO_new_file(key_path, "r"));
    const Key key(key_file ? PEM_read_bio_PUBKEY(key_file.get(), nullptr, nullptr, nullptr) : nullptr);
    std::string report;
    if (!key)
        why = "cannot read the key's public half from " + ShowText(key_path);
    if (key && ReadCertificates(certs_path, labels.certificates, &given, &why) &&
        (!roots_path || ReadRoots(roots_path, labels.roots, &named, &why)) &&
        CheckKeyChain(key.get(), given.get(), named.get(), std::time(nullptr), labels, &report, &why, &chain, &roots)) {
        if (!WritePem(chain_out, chain.get()) || !WritePem(roots_out, roots.get())) {
            std::fputs("cannot write the chain and its roots\n", stderr);
            return 1;
        }
        std::fputs(report.c_str(), stdout);
        return 0;
    }
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}
