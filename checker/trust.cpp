/*
 * Reads certificates from PEM files and decides whether a leaf chains to one of the given roots at
 * a given time and for a given purpose. ReadRoots builds on ReadCertificates and takes self-signed
 * certificates alone; VerifyChain lets OpenSSL build and verify the chain, then holds each link to
 * the rules of Weakness and Serves. The functions that return bool put the reason for a failure in
 * *why.
 */
#include "trust.h"

#include "name.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

// Returns false in every case, so that a caller can set the reason and leave in one statement.
bool Fail(std::string *why, const std::string &what)
{
    *why = what;
    return false;
}

// Whether CERTIFICATE may serve PURPOSE: one that names no extended key
// usage serves every purpose, as Windows takes it. *named lists those it
// names.
bool Serves(X509 *certificate, int purpose, std::string *named)
{
    int critical = 0;
    const std::unique_ptr<EXTENDED_KEY_USAGE, Freer<EXTENDED_KEY_USAGE_free>> usages(
        static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(certificate, NID_ext_key_usage, &critical, nullptr)));
    if (!usages) {
        *named = "unreadable";
        // OpenSSL sets critical to -1 when the extension is absent, which serves every purpose. An
        // extension that is repeated or does not decode gives another value and is refused as
        // unreadable.
        return critical == -1;
    }
    // The loop runs on after a match so that *named is complete. The purpose must be listed
    // itself: a usage that stands for any purpose does not match.
    bool serves = false;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); i++) {
        const ASN1_OBJECT *usage = sk_ASN1_OBJECT_value(usages.get(), i);
        char text[128];
        // A usage OpenSSL has no name for is listed by its dotted number.
        const int nid = OBJ_obj2nid(usage);
        if (nid != NID_undef)
            std::snprintf(text, sizeof text, "%s", OBJ_nid2ln(nid));
        else if (OBJ_obj2txt(text, sizeof text, usage, 1) <= 0)
            std::snprintf(text, sizeof text, "(an unreadable OID)");
        *named += std::string(named->empty() ? "" : ", ") + text;
        serves = serves || nid == purpose;
    }
    return serves;
}

// Whether KEY is EC on one of the curves Windows signs code with.
bool OnWindowsCurve(EVP_PKEY *key)
{
    char name[64];
    size_t length = 0;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC || !EVP_PKEY_get_group_name(key, name, sizeof name, &length))
        return false;
    const int curve = OBJ_sn2nid(name);
    return curve == NID_X9_62_prime256v1 || curve == NID_secp384r1 || curve == NID_secp521r1;
}

} // namespace

std::string Weakness(X509 *certificate)
{
    EVP_PKEY *key = X509_get0_pubkey(certificate);
    // A certificate whose key cannot be decoded gets type NONE here and is refused by the next
    // test.
    const int type = key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
    if (!(type == EVP_PKEY_RSA && EVP_PKEY_get_bits(key) >= 2048) && !(type == EVP_PKEY_EC && OnWindowsCurve(key)))
        return "whose key is neither RSA of 2048 bits or more nor EC on P-256, P-384 or P-521";
    int digest = NID_undef;
    // A self-signed certificate is spared the digest test, since its signature is made with its
    // own key: a SHA-1 root with an RSA key of 2048 bits passes.
    if (X509_self_signed(certificate, 0) != 1 &&
        (!X509_get_signature_info(certificate, &digest, nullptr, nullptr, nullptr) ||
         (digest != NID_sha256 && digest != NID_sha384 && digest != NID_sha512)))
        return "signed with a digest weaker than SHA-256";
    return "";
}

bool ReadCertificates(const char *path, const std::string &label, Certificates *certificates, std::string *why)
{
    const std::unique_ptr<BIO, Freer<BIO_free>> file(BIO_new_file(path, "r"));
    if (!file)
        return Fail(why, "cannot read " + label);
    certificates->reset(sk_X509_new_null());
    while (Certificate certificate{PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr)}) {
        if (!sk_X509_push(certificates->get(), certificate.get()))
            return Fail(why, "cannot read " + label + ": out of memory");
        // The stack owns the certificate once the push has succeeded; releasing it earlier would
        // leak it on failure, and not at all would free it twice.
        certificate.release();
    }
    // The loop ends on an error even at the end of the file, where the reason is that no further
    // start line was found. It must be read before the queue is cleared; other reasons mean a
    // damaged block.
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    if (ERR_GET_REASON(error) != PEM_R_NO_START_LINE)
        return Fail(why, label + " holds something that is not a certificate in PEM");
    if (sk_X509_num(certificates->get()) == 0)
        return Fail(why, label + " holds no certificate");
    return true;
}

bool ReadRoots(const char *path, const std::string &label, Certificates *roots, std::string *why)
{
    if (!ReadCertificates(path, label, roots, why))
        return false;
    for (int i = 0; i < sk_X509_num(roots->get()); i++) {
        X509 *root = sk_X509_value(roots->get(), i);
        // The 1 has the signature verified too, so matching subject and issuer names do not
        // suffice.
        if (X509_self_signed(root, 1) != 1)
            return Fail(why, label + " holds certificates that are no roots: " + QuotedName(root));
    }
    return true;
}

bool VerifyChain(X509 *leaf, STACK_OF(X509) * untrusted, STACK_OF(X509) * roots, std::time_t when, int purpose,
                 Certificates *chain, std::string *why)
{
    // Declared before the context, so that it is destroyed after the context that refers to it.
    const std::unique_ptr<X509_STORE, Freer<X509_STORE_free>> store(X509_STORE_new());
    const std::unique_ptr<X509_STORE_CTX, Freer<X509_STORE_CTX_free>> context(X509_STORE_CTX_new());
    if (!store || !context)
        return Fail(why, "out of memory");
    for (int i = 0; i < sk_X509_num(roots); i++) {
        if (!X509_STORE_add_cert(store.get(), sk_X509_value(roots, i)))
            return Fail(why, "cannot take the roots");
    }
    if (!X509_STORE_CTX_init(context.get(), store.get(), leaf, untrusted))
        return Fail(why, "cannot verify the chain");
    // Validity is judged at WHEN, not now, so a certificate that has since expired can still pass.
    // The parameters belong to the context, so this comes after its init.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()), when);
    if (X509_verify_cert(context.get()) != 1) {
        // Some errors concern no particular certificate; the leaf is named then.
        X509 *at = X509_STORE_CTX_get_current_cert(context.get());
        return Fail(why, "the certificate " + QuotedName(at ? at : leaf) + ": " +
                             X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
    }
    // The caller's chain holds its own references and outlives the context. It is filled before
    // the tests below, so it may be set even when they return false.
    chain->reset(X509_STORE_CTX_get1_chain(context.get()));
    // RFC 3161 has a time stamping authority's certificate name that
    // purpose, as Windows does; elsewhere naming none serves every purpose.
    if (purpose == NID_time_stamp && X509_get_ext_by_NID(leaf, NID_ext_key_usage, -1) < 0)
        return Fail(why, "the certificate " + QuotedName(leaf) + " is not one for time stamping: it names no purposes");
    // The chain runs from the leaf to the root, and the first link that fails is the one reported.
    for (int i = 0; i < sk_X509_num(chain->get()); i++) {
        X509 *link = sk_X509_value(chain->get(), i);
        if (const std::string weakness = Weakness(link); !weakness.empty())
            return Fail(why, "the certificate " + QuotedName(link) + ", " + weakness);
        std::string named;
        if (!Serves(link, purpose, &named))
            return Fail(why, "the certificate " + QuotedName(link) + " is not one for " +
                                 (purpose == NID_code_sign ? "signing code" : "time stamping") + ": its purposes are " +
                                 named);
    }
    return true;
}
