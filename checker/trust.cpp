#include "trust.h"

#include "name.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

bool Fail(std::string *why, const std::string &what)
{
    *why = what;
    return false;
}

std::string Quoted(X509 *certificate)
{
    return "the certificate \"" + ShowName(X509_get_subject_name(certificate)) + "\"";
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
        return critical == -1;
    }
    bool serves = false;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); i++) {
        const ASN1_OBJECT *usage = sk_ASN1_OBJECT_value(usages.get(), i);
        char text[128];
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

} // namespace

bool ReadCertificates(const char *path, const std::string &label, Certificates *certificates, std::string *why)
{
    const std::unique_ptr<BIO, Freer<BIO_free>> file(BIO_new_file(path, "r"));
    if (!file)
        return Fail(why, "cannot read " + label);
    certificates->reset(sk_X509_new_null());
    while (Certificate certificate{PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr)}) {
        if (!sk_X509_push(certificates->get(), certificate.get()))
            return Fail(why, "cannot read " + label + ": out of memory");
        certificate.release();
    }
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
        if (X509_self_signed(root, 1) != 1)
            return Fail(why, label + " holds certificates that are no roots: \"" +
                                 ShowName(X509_get_subject_name(root)) + "\"");
    }
    return true;
}

bool VerifyChain(X509 *leaf, STACK_OF(X509) * untrusted, STACK_OF(X509) * roots, std::time_t when, int purpose,
                 Certificates *chain, std::string *why)
{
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
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()), when);
    if (X509_verify_cert(context.get()) != 1) {
        X509 *at = X509_STORE_CTX_get_current_cert(context.get());
        return Fail(why, Quoted(at ? at : leaf) + ": " +
                             X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
    }
    chain->reset(X509_STORE_CTX_get1_chain(context.get()));
    for (int i = 0; i < sk_X509_num(chain->get()); i++) {
        X509 *link = sk_X509_value(chain->get(), i);
        std::string named;
        if (!Serves(link, purpose, &named))
            return Fail(why, Quoted(link) + " is not one for " +
                                 (purpose == NID_code_sign ? "signing code" : "time stamping") + ": its purposes are " +
                                 named);
    }
    return true;
}
