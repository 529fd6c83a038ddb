#include "trust.h"

#include "fail.h"
#include "name.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

// The extended key usages CERTIFICATE names; null with *present false when
// it names none, null with *present true when they cannot be read.
std::unique_ptr<EXTENDED_KEY_USAGE, Freer<EXTENDED_KEY_USAGE_free>> Usages(X509 *certificate, bool *present)
{
    int critical = 0;
    std::unique_ptr<EXTENDED_KEY_USAGE, Freer<EXTENDED_KEY_USAGE_free>> usages(
        static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(certificate, NID_ext_key_usage, &critical, nullptr)));
    *present = usages || critical != -1;
    return usages;
}

const char *PurposeWords(int purpose)
{
    return purpose == NID_code_sign ? "signing code" : "time stamping";
}

// NotFor, with naming no purpose serving every purpose when ANY_IF_NONE.
std::string NotForPurpose(X509 *certificate, int purpose, bool any_if_none)
{
    bool present = false;
    const auto usages = Usages(certificate, &present);
    if (!present)
        return any_if_none ? "" : std::string(" is not one for ") + PurposeWords(purpose) + ": it names no purposes";
    if (!usages)
        return std::string(" is not one for ") + PurposeWords(purpose) + ": its purposes are unreadable";
    std::string named;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); i++) {
        const ASN1_OBJECT *usage = sk_ASN1_OBJECT_value(usages.get(), i);
        const int nid = OBJ_obj2nid(usage);
        if (nid == purpose)
            return "";
        char text[128];
        if (nid != NID_undef)
            std::snprintf(text, sizeof text, "%s", OBJ_nid2ln(nid));
        else if (OBJ_obj2txt(text, sizeof text, usage, 1) <= 0)
            std::snprintf(text, sizeof text, "(an unreadable OID)");
        named += std::string(named.empty() ? "" : ", ") + text;
    }
    return std::string(" is not one for ") + PurposeWords(purpose) + ": its purposes are " + named;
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

std::string NotValidAt(X509 *certificate, std::time_t when)
{
    // ASN1_TIME_cmp_time_t: -1, 0 or 1 as the certificate's time is before,
    // at or after WHEN; -2 when it cannot be read.
    const int from = ASN1_TIME_cmp_time_t(X509_get0_notBefore(certificate), when);
    const int until = ASN1_TIME_cmp_time_t(X509_get0_notAfter(certificate), when);
    if (from == -2 || until == -2)
        return "its validity cannot be read";
    if (from > 0)
        return "certificate is not yet valid";
    if (until < 0)
        return "certificate has expired";
    return "";
}

std::string NotFor(X509 *certificate, int purpose)
{
    return NotForPurpose(certificate, purpose, purpose != NID_time_stamp);
}

bool ForLifetimeSigning(X509 *certificate)
{
    bool present = false;
    const auto usages = Usages(certificate, &present);
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> lifetime(OBJ_txt2obj("1.3.6.1.4.1.311.10.3.13", 1));
    for (int i = 0; usages && lifetime && i < sk_ASN1_OBJECT_num(usages.get()); i++) {
        if (OBJ_cmp(sk_ASN1_OBJECT_value(usages.get(), i), lifetime.get()) == 0)
            return true;
    }
    return false;
}

bool Among(X509 *certificate, STACK_OF(X509) * certificates)
{
    for (int i = 0; i < sk_X509_num(certificates); i++) {
        if (X509_cmp(certificate, sk_X509_value(certificates, i)) == 0)
            return true;
    }
    return false;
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
    // Validity is checked below, notAfter included, which OpenSSL's own
    // check leaves out. Policy constraints are checked, as Windows checks
    // them, for any policy: OpenSSL takes an empty initial set as none.
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    ASN1_OBJECT *any_policy = OBJ_nid2obj(NID_any_policy);
    if (!X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_POLICY_CHECK) || !any_policy ||
        !X509_VERIFY_PARAM_add0_policy(param, any_policy))
        return Fail(why, "cannot verify the chain");
    if (X509_verify_cert(context.get()) != 1) {
        const int error = X509_STORE_CTX_get_error(context.get());
        X509 *at = X509_STORE_CTX_get_current_cert(context.get());
        const bool policy = error == X509_V_ERR_NO_EXPLICIT_POLICY || error == X509_V_ERR_INVALID_POLICY_EXTENSION;
        return Fail(why, std::string(policy ? "the policy constraints on the chain of " : "") + "the certificate " +
                             QuotedName(at ? at : leaf) + ": " + X509_verify_cert_error_string(error));
    }
    chain->reset(X509_STORE_CTX_get1_chain(context.get()));
    for (int i = 0; i < sk_X509_num(chain->get()); i++) {
        X509 *link = sk_X509_value(chain->get(), i);
        if (const std::string weakness = Weakness(link); !weakness.empty())
            return Fail(why, "the certificate " + QuotedName(link) + ", " + weakness);
        if (const std::string invalid = NotValidAt(link, when); !invalid.empty())
            return Fail(why, "the certificate " + QuotedName(link) + ": " + invalid);
        if (const std::string not_for = NotForPurpose(link, purpose, i > 0 || purpose != NID_time_stamp);
            !not_for.empty())
            return Fail(why, "the certificate " + QuotedName(link) + not_for);
    }
    return true;
}
