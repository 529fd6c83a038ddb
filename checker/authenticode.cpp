#include "authenticode.h"

#include "cms_form.h"
#include "der.h"
#include "fail.h"
#include "name.h"
#include "trust.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const char indirect_data[] = "1.3.6.1.4.1.311.2.1.4";  // SpcIndirectDataContent
const char pe_image_data[] = "1.3.6.1.4.1.311.2.1.15"; // SpcPeImageData
const char tst_info[] = "1.2.840.113549.1.9.16.1.4";
const char counter_signature[] = "1.2.840.113549.1.9.6"; // PKCS#9's, Authenticode's legacy timestamp
const char nested_signature[] = "1.3.6.1.4.1.311.2.4.1"; // a second signature, of a dual-signed program

std::string Oid(const ASN1_OBJECT *object)
{
    // The last argument, 1, asks for dotted numbers even where OpenSSL knows a name. The length
    // returned is what the full text needs, so 128 or more means the text was cut; it is then
    // replaced rather than compared in part. The replacement equals none of the OID constants
    // above.
    char text[128];
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length > 0 && static_cast<size_t>(length) < sizeof text ? text : "(an unreadable OID)";
}

// The view borrows the string's bytes and must not outlive the structure that owns them.
std::string_view View(const ASN1_STRING *string)
{
    return std::string_view(reinterpret_cast<const char *>(ASN1_STRING_get0_data(string)), ASN1_STRING_length(string));
}

// A digest of SHA-256's strength or more, by its algorithm's OID; null for
// any other.
const EVP_MD *StrongDigest(const ASN1_OBJECT *algorithm)
{
    switch (OBJ_obj2nid(algorithm)) {
    case NID_sha256:
        return EVP_sha256();
    case NID_sha384:
        return EVP_sha384();
    case NID_sha512:
        return EVP_sha512();
    // SHA-1, for one, ends here; callers turn the null into a refusal.
    default:
        return nullptr;
    }
}

// The result is raw bytes, 32 of them for SHA-256, not hex, so it compares directly with the octet
// strings in a signature.
std::string Digest(const EVP_MD *md, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr))
        return "";
    return std::string(reinterpret_cast<char *>(digest), size);
}

// OBJECT's DER by ENCODE, OpenSSL's i2d_ of its type; "" if it has none.
template <class T, class Object> std::string Encoded(int (*encode)(const T *, unsigned char **), Object *object)
{
    unsigned char *der = nullptr;
    const int length = encode(object, &der);
    const std::unique_ptr<unsigned char, BytesFreer> owned(der);
    return length > 0 ? std::string(reinterpret_cast<char *>(der), length) : "";
}

// How CMS reads DER, in CMS's form (see cms_form.h), into *cms. Too many
// certificates are refused before CMS reads them, each at some cost.
enum class Read { kSignedData, kUnreadable, kNotSignedData, kNotDer, kTooMany };

Read ReadSignedData(std::string_view der, Cms *cms, CmsForm *form)
{
    const bool formed = ReadCmsForm(der, kMostCertificates, form);
    // Lengths in BER's longer forms at its top: a SignedData, named for its
    // encoding (CMS cannot read Authenticode's bare content as it stands),
    // and its certificates counted before anything reads them.
    if (!formed && ReadCmsForm(der, kMostCertificates, form, false))
        return form->certificates > static_cast<size_t>(kMostCertificates) ? Read::kTooMany : Read::kNotDer;
    if (formed && form->certificates > static_cast<size_t>(kMostCertificates))
        return Read::kTooMany;
    const std::string_view bytes = formed ? std::string_view(form->der) : der;
    const unsigned char *at = reinterpret_cast<const unsigned char *>(bytes.data());
    cms->reset(d2i_CMS_ContentInfo(nullptr, &at, static_cast<long>(bytes.size())));
    if (!*cms || at != reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size())
        return Read::kUnreadable;
    // Another type, or SignedData's without the SignedData itself: CMS
    // then hands out no signers.
    if (OBJ_obj2nid(CMS_get0_type(cms->get())) != NID_pkcs7_signed || !CMS_get0_SignerInfos(cms->get()))
        return Read::kNotSignedData;
    // OpenSSL reads BER too, and checks a signature over the signed
    // attributes encoded anew, so an encoding of its own of the attributes
    // the signer signed would pass here and fail where the bytes themselves
    // are hashed.
    const std::string encoded = Encoded(i2d_CMS_ContentInfo, cms->get());
    if (!formed || encoded.empty() || encoded != bytes)
        return Read::kNotDer;
    return Read::kSignedData;
}

// What a SignedData carries beside its X.509 certificates, all of it
// signed by no one: an attribute certificate in a timestamp alone (as
// Microsoft's servers put one there), one at most and of a bounded size,
// so that no payload rides in a release's signature.
bool CarriedForms(const CmsForm &form, bool timestamp, const std::string &what, std::string *why)
{
    if (form.other_forms)
        return Fail(why, what + " carries a certificate neither X.509 nor an attribute certificate, which no one "
                                "signed");
    if (form.attribute_certificates > 0 && !timestamp)
        return Fail(why, what + " carries an attribute certificate, which no one signed: only a timestamp may");
    if (form.attribute_certificates > 1)
        return Fail(why, what + " carries " + std::to_string(form.attribute_certificates) +
                             " attribute certificates, not one at most");
    if (form.largest_attribute_certificate > kLargestAttributeCertificate)
        return Fail(why, what + " carries an attribute certificate of " +
                             std::to_string(form.largest_attribute_certificate) + " bytes, more than the " +
                             std::to_string(kLargestAttributeCertificate) + " this check takes");
    return true;
}

std::string TooMany(const std::string &what, const CmsForm &form)
{
    return what + " carries " + std::to_string(form.certificates) + " certificates, more than the " +
           std::to_string(kMostCertificates) + " this check takes";
}

// The one value of the signed attribute TYPE, which must be there once.
const ASN1_TYPE *SignedAttribute(CMS_SignerInfo *info, int type)
{
    const int at = CMS_signed_get_attr_by_NID(info, type, -1);
    if (at < 0 || CMS_signed_get_attr_by_NID(info, type, at) >= 0)
        return nullptr;
    X509_ATTRIBUTE *attribute = CMS_signed_get_attr(info, at);
    return X509_ATTRIBUTE_count(attribute) == 1 ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
}

X509_ALGOR *DigestAlgorithm(CMS_SignerInfo *info)
{
    X509_ALGOR *digest = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digest, nullptr);
    return digest;
}

X509_ALGOR *SchemeAlgorithm(CMS_SignerInfo *info)
{
    X509_ALGOR *scheme = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, nullptr, nullptr, &scheme);
    return scheme;
}

// The kind of key the signer's scheme names (EVP_PKEY_RSA for PKCS#1
// v1.5, EVP_PKEY_EC for ECDSA), with the signer's digest if it names one;
// EVP_PKEY_NONE for any other scheme (RSA-PSS, DSA, another digest).
int SchemeKey(CMS_SignerInfo *info)
{
    const int named = OBJ_obj2nid(DigestAlgorithm(info)->algorithm);
    int digest = named;
    int scheme = OBJ_obj2nid(SchemeAlgorithm(info)->algorithm);
    if (!OBJ_find_sigid_algs(scheme, &digest, &scheme) && scheme != NID_rsaEncryption &&
        scheme != NID_X9_62_id_ecPublicKey)
        return EVP_PKEY_NONE;
    if (digest != named || (scheme != NID_rsaEncryption && scheme != NID_X9_62_id_ecPublicKey))
        return EVP_PKEY_NONE;
    return scheme == NID_rsaEncryption ? EVP_PKEY_RSA : EVP_PKEY_EC;
}

// A kind of key as messages name it, before "key".
const char *KeyKind(int type)
{
    return type == EVP_PKEY_RSA ? "an RSA" : type == EVP_PKEY_EC ? "an EC" : "another kind of";
}

// The signature over the DER of the signed attributes, as a SET in the
// order they came, made by KEY with MD and the scheme the signer names.
bool SignedByKey(CMS_SignerInfo *info, EVP_PKEY *key, const EVP_MD *md)
{
    if (!key)
        return false;
    std::string attributes;
    for (int i = 0; i < CMS_signed_get_attr_count(info); i++) {
        const std::string attribute = Encoded(i2d_X509_ATTRIBUTE, CMS_signed_get_attr(info, i));
        if (attribute.empty())
            return false;
        attributes += attribute;
    }
    const std::string set = WriteDer(0x31, attributes);
    const ASN1_OCTET_STRING *value = CMS_SignerInfo_get0_signature(info);
    const std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>> context(EVP_MD_CTX_new());
    return context && EVP_DigestVerifyInit(context.get(), nullptr, md, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(), value->data, value->length,
                            reinterpret_cast<const unsigned char *>(set.data()), set.size()) == 1;
}

// The X.509 certificates CMS carries, each once however often it comes;
// the other forms a SET of CertificateChoices may hold (attribute
// certificates) are carried and never used.
bool X509Certificates(CMS_ContentInfo *cms, const std::string &what, Certificates *unique, std::string *why)
{
    const Certificates all(CMS_get1_certs(cms));
    unique->reset(sk_X509_new_null());
    if (!*unique)
        return Fail(why, "out of memory");
    std::vector<std::string> seen;
    for (int i = 0; i < sk_X509_num(all.get()); i++) {
        X509 *certificate = sk_X509_value(all.get(), i);
        std::string bytes = Encoded(i2d_X509, certificate);
        if (std::find(seen.begin(), seen.end(), bytes) != seen.end())
            continue;
        if (bytes.empty() || !sk_X509_push(unique->get(), certificate))
            return Fail(why, what + ": out of memory");
        X509_up_ref(certificate);
        seen.push_back(std::move(bytes));
    }
    return true;
}

// The certificates hold SIGNER's chain and nothing else: each one issued
// and signed the one below it, from SIGNER up.
bool OnlyTheChain(STACK_OF(X509) * certificates, X509 *signer, const std::string &what, std::string *why)
{
    const int count = sk_X509_num(certificates);
    std::vector<bool> on_chain(count);
    for (int i = 0; i < count; i++) {
        if (const std::string weakness = Weakness(sk_X509_value(certificates, i)); !weakness.empty())
            return Fail(why, what + " carries the certificate " + QuotedName(sk_X509_value(certificates, i)) + ", " +
                                 weakness);
        on_chain[i] = sk_X509_value(certificates, i) == signer;
    }
    for (X509 *below = signer; !X509_self_signed(below, 0);) {
        X509 *above = nullptr;
        for (int i = 0; i < count && !above; i++) {
            X509 *candidate = sk_X509_value(certificates, i);
            EVP_PKEY *key = X509_get0_pubkey(candidate);
            if (!on_chain[i] && key && X509_check_issued(candidate, below) == X509_V_OK &&
                X509_verify(below, key) == 1) {
                on_chain[i] = true;
                above = candidate;
            }
        }
        if (!above)
            break;
        below = above;
    }
    for (int i = 0; i < count; i++) {
        if (!on_chain[i])
            return Fail(why, what + " carries a certificate that is not on its signer's chain: " +
                                 QuotedName(sk_X509_value(certificates, i)));
    }
    return true;
}

// The certificate of CERTIFICATES that INFO names by its issuer's exact
// bytes (as Windows compares them) and its serial number, if one alone
// does: one alone names a signer, whichever a verifier would pick.
bool NamedSigner(STACK_OF(X509) * certificates, CMS_SignerInfo *info, const std::string &what, X509 **signer,
                 std::string *why)
{
    ASN1_OCTET_STRING *key_id = nullptr;
    X509_NAME *issuer = nullptr;
    ASN1_INTEGER *serial = nullptr;
    if (!CMS_SignerInfo_get0_signer_id(info, &key_id, &issuer, &serial) || !issuer || !serial)
        return Fail(why, what + " names its signer by a key identifier, not by an issuer and serial number");
    const std::string issuer_bytes = Encoded(i2d_X509_NAME, issuer);
    int matches = 0;
    for (int i = 0; i < sk_X509_num(certificates); i++) {
        X509 *certificate = sk_X509_value(certificates, i);
        if (Encoded(i2d_X509_NAME, X509_get_issuer_name(certificate)) == issuer_bytes &&
            ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), serial) == 0 && matches++ == 0)
            *signer = certificate;
    }
    if (matches == 0)
        return Fail(why, what + " does not carry the certificate of its signer");
    if (matches > 1)
        return Fail(why, what + " names its signer by an issuer and serial number that two of its certificates share");
    return true;
}

// The digest algorithms the SignedData lists, in FORM's SET: each strong,
// and each the signer's where ONLY_THE_SIGNERS.
bool ListedDigests(const CmsForm &form, const X509_ALGOR *signers, bool only_the_signers, const std::string &what,
                   std::string *why)
{
    std::string_view set = form.digest_algorithms;
    int listed = 0;
    for (Der element; !set.empty(); set.remove_prefix(element.whole.size()), listed++) {
        const unsigned char *at = reinterpret_cast<const unsigned char *>(set.data());
        const std::unique_ptr<X509_ALGOR, Freer<X509_ALGOR_free>> algorithm(
            ReadDer(set, &element) ? d2i_X509_ALGOR(nullptr, &at, static_cast<long>(element.whole.size())) : nullptr);
        if (!algorithm)
            return Fail(why, what + " lists a digest that cannot be read");
        if (!StrongDigest(algorithm->algorithm))
            return Fail(why, what + " names a digest weaker than SHA-256 (" + Oid(algorithm->algorithm) + ")");
        if (only_the_signers && OBJ_cmp(algorithm->algorithm, signers->algorithm) != 0)
            return Fail(why, what + " lists digests other than its signer's alone");
    }
    if (only_the_signers && listed == 0)
        return Fail(why, what + " lists no digest, not even its signer's");
    if (only_the_signers && listed != 1)
        return Fail(why, what + " lists digests other than its signer's alone");
    return true;
}

// A SignedData of CONTENT_TYPE whose one signer signed CONTENT (the bytes
// its messageDigest covers) with the key of the certificate it names,
// carrying that signer's chain alone. WHAT names it in messages.
bool CheckSignedData(CMS_ContentInfo *cms, const CmsForm &form, const char *content_type, std::string_view content,
                     const std::string &what, Certificates *certificates, X509 **signer, std::string *why)
{
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(cms);
    if (sk_CMS_SignerInfo_num(infos) != 1)
        return Fail(why,
                    what + " has " + std::to_string(std::max(0, sk_CMS_SignerInfo_num(infos))) + " signers, not one");
    if (form.revocation)
        return Fail(why, what + " carries revocation lists, which its signer did not sign");
    CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, 0);
    if (!ListedDigests(form, DigestAlgorithm(info), false, what, why))
        return false;
    const EVP_MD *md = StrongDigest(DigestAlgorithm(info)->algorithm);
    if (!md)
        return Fail(why, what + "'s signer uses a digest weaker than SHA-256 (" +
                             Oid(DigestAlgorithm(info)->algorithm) + ")");
    if (!X509Certificates(cms, what, certificates, why) || !NamedSigner(certificates->get(), info, what, signer, why))
        return false;
    const ASN1_TYPE *type = SignedAttribute(info, NID_pkcs9_contentType);
    if (!type || type->type != V_ASN1_OBJECT || Oid(type->value.object) != content_type)
        return Fail(why, what + " has no contentType attribute, once, of its content's type");
    const ASN1_TYPE *digest = SignedAttribute(info, NID_pkcs9_messageDigest);
    if (!digest || digest->type != V_ASN1_OCTET_STRING || View(digest->value.octet_string) != Digest(md, content))
        return Fail(why, what + "'s messageDigest attribute is not the digest of its content");
    if (SchemeKey(info) == EVP_PKEY_NONE)
        return Fail(why, what + " uses a scheme other than RSA PKCS#1 v1.5 or ECDSA with its digest (" +
                             Oid(SchemeAlgorithm(info)->algorithm) + ")");
    // The scheme must be for the kind of key the certificate holds: said
    // apart from a value that the key did not make, which it may well have.
    EVP_PKEY *key = X509_get0_pubkey(*signer);
    if (key && EVP_PKEY_get_base_id(key) != SchemeKey(info))
        return Fail(why, what + " names a scheme for " + KeyKind(SchemeKey(info)) + " key (" +
                             Oid(SchemeAlgorithm(info)->algorithm) + "), and the certificate it names, " +
                             QuotedName(*signer) + ", holds " + KeyKind(EVP_PKEY_get_base_id(key)) + " key");
    if (!SignedByKey(info, key, md))
        return Fail(why, what + " was not made by the key of the certificate it names, " + QuotedName(*signer));
    return OnlyTheChain(certificates->get(), *signer, what, why);
}

// The content of a SignedData, if it has one and is of TYPE.
const ASN1_OCTET_STRING *Content(CMS_ContentInfo *cms, const char *type)
{
    ASN1_OCTET_STRING **content = CMS_get0_content(cms);
    if (Oid(CMS_get0_eContentType(cms)) != type || !content || !*content)
        return nullptr;
    return *content;
}

// SpcIndirectDataContent: SEQUENCE { SEQUENCE { type, value }, DigestInfo }.
// Sets *inside to what its messageDigest covers, the SEQUENCE's content
// without its tag and length.
bool ReadIndirectData(std::string_view whole, std::string_view *inside, const EVP_MD **md, std::string *digest)
{
    Der content, data, type, digest_info, algorithm, value;
    // Equal sizes mean that nothing follows the outer SEQUENCE.
    if (!ReadDer(whole, &content) || content.tag != 0x30 || content.whole.size() != whole.size())
        return false;
    // Tag 0x30 is a SEQUENCE, 0x06 an OID and 0x04 an OCTET STRING. The sizes must add up exactly:
    // with 100 bytes of content and a first element of 40, the DigestInfo must take the other 60.
    // The value after type is not examined.
    if (!ReadDer(content.content, &data) || data.tag != 0x30 || !ReadDer(data.content, &type) || type.tag != 0x06 ||
        !ReadDer(content.content.substr(data.whole.size()), &digest_info) || digest_info.tag != 0x30 ||
        data.whole.size() + digest_info.whole.size() != content.content.size())
        return false;
    if (!ReadDer(digest_info.content, &algorithm) || algorithm.tag != 0x30 ||
        !ReadDer(digest_info.content.substr(algorithm.whole.size()), &value) || value.tag != 0x04 ||
        algorithm.whole.size() + value.whole.size() != digest_info.content.size())
        return false;
    // The d2i functions advance the pointer they are given, so at is set afresh before the second
    // call.
    const unsigned char *at = reinterpret_cast<const unsigned char *>(type.whole.data());
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> oid(d2i_ASN1_OBJECT(nullptr, &at, type.whole.size()));
    at = reinterpret_cast<const unsigned char *>(algorithm.whole.data());
    const std::unique_ptr<X509_ALGOR, Freer<X509_ALGOR_free>> digest_algorithm(
        d2i_X509_ALGOR(nullptr, &at, algorithm.whole.size()));
    if (!oid || Oid(oid.get()) != pe_image_data || !digest_algorithm)
        return false;
    *inside = content.content;
    *md = StrongDigest(digest_algorithm->algorithm);
    *digest = std::string(value.content);
    // Success does not mean a strong digest: *md is null for a weak one, which the caller reports
    // in its own words. *inside points into WHOLE, while *digest is a copy.
    return true;
}

CMS_SignerInfo *SignerOf(CMS_ContentInfo *cms)
{
    return sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
}

// The forms of timestamp and signature that real signers put among the
// unsigned attributes and this check does not take, named: no release of
// this project carries them, and each would need checks of its own.
bool NoFormRefused(CMS_SignerInfo *info, std::string *why)
{
    for (int i = 0; i < CMS_unsigned_get_attr_count(info); i++) {
        const std::string oid = Oid(X509_ATTRIBUTE_get0_object(CMS_unsigned_get_attr(info, i)));
        if (oid == counter_signature)
            return Fail(why, "its signature is timestamped by a legacy Authenticode counter-signature (" + oid +
                                 "), which this check does not take: only an RFC 3161 timestamp");
        if (oid == nested_signature)
            return Fail(why, "its signature carries a second, nested signature (" + oid +
                                 "), which this check does not take");
    }
    return true;
}

// The unsigned attributes: none, or one RFC 3161 timestamp of this
// signature's value, itself a SignedData checked as the signature is.
bool CheckTimestamp(Signature *signature, std::string *why)
{
    CMS_SignerInfo *info = SignerOf(signature->cms.get());
    const int count = CMS_unsigned_get_attr_count(info);
    if (count <= 0)
        return true;
    bool timestamped = false;
    for (int i = 0; i < count; i++)
        timestamped =
            timestamped || Oid(X509_ATTRIBUTE_get0_object(CMS_unsigned_get_attr(info, i))) == kTimestampAttribute;
    for (int i = 0; i < count; i++) {
        const std::string oid = Oid(X509_ATTRIBUTE_get0_object(CMS_unsigned_get_attr(info, i)));
        if (oid != kTimestampAttribute)
            return Fail(why, std::string("its signature carries unsigned data ") +
                                 (timestamped ? "beside its timestamp (" : "other than a timestamp (") + oid + ")");
    }
    if (count > 1)
        return Fail(why, "its signature carries " + std::to_string(count) + " timestamps, not one");
    X509_ATTRIBUTE *attribute = CMS_unsigned_get_attr(info, 0);
    const ASN1_TYPE *value = X509_ATTRIBUTE_count(attribute) == 1 ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (!value || value->type != V_ASN1_SEQUENCE)
        return Fail(why, "its timestamp is not one RFC 3161 token");
    CmsForm form;
    switch (ReadSignedData(View(value->value.sequence), &signature->token, &form)) {
    case Read::kSignedData:
        break;
    case Read::kNotDer:
        return Fail(why, "its timestamp is not in DER");
    case Read::kTooMany:
        return Fail(why, TooMany("its timestamp", form));
    default:
        return Fail(why, "its timestamp is not one RFC 3161 token");
    }
    if (!CarriedForms(form, true, "its timestamp", why))
        return false;
    const ASN1_OCTET_STRING *content = form.bare_content ? nullptr : Content(signature->token.get(), tst_info);
    if (!content)
        return Fail(why, "its timestamp holds no TSTInfo");
    if (!CheckSignedData(signature->token.get(), form, tst_info, View(content), "its timestamp",
                         &signature->token_certificates, &signature->authority, why))
        return false;
    if (CMS_unsigned_get_attr_count(SignerOf(signature->token.get())) > 0)
        return Fail(why, "its timestamp carries unsigned attributes, which no one signed");
    const unsigned char *at = ASN1_STRING_get0_data(content);
    const TstInfo tst(d2i_TS_TST_INFO(nullptr, &at, ASN1_STRING_length(content)));
    if (!tst || at != ASN1_STRING_get0_data(content) + ASN1_STRING_length(content))
        return Fail(why, "its timestamp holds no TSTInfo");
    TS_MSG_IMPRINT *imprint = TS_TST_INFO_get_msg_imprint(tst.get());
    const EVP_MD *md = StrongDigest(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
    if (!md)
        return Fail(why, "its timestamp's imprint uses a digest weaker than SHA-256 (" +
                             Oid(TS_MSG_IMPRINT_get_algo(imprint)->algorithm) + ")");
    if (View(TS_MSG_IMPRINT_get_msg(imprint)) != Digest(md, View(CMS_SignerInfo_get0_signature(info))))
        return Fail(why, "its timestamp was made for another signature");
    std::tm time{};
    if (!ASN1_TIME_to_tm(TS_TST_INFO_get_time(tst.get()), &time))
        return Fail(why, "its timestamp's time cannot be read");
    signature->time = timegm(&time);
    return true;
}

} // namespace

bool CheckSignature(std::string_view file, const PeFile &pe, Signature *signature, std::string *why)
{
    CmsForm form;
    switch (ReadSignedData(pe.signature, &signature->cms, &form)) {
    case Read::kSignedData:
        break;
    case Read::kNotDer:
        return Fail(why, "its signature is not a PKCS#7 structure in DER");
    case Read::kTooMany:
        return Fail(why, TooMany("its signature", form));
    default:
        return Fail(why, "its signature is not a PKCS#7 SignedData");
    }
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(signature->cms.get())) == 1 &&
        !NoFormRefused(SignerOf(signature->cms.get()), why))
        return false;
    if (!CarriedForms(form, false, "its signature", why))
        return false;
    const ASN1_OCTET_STRING *content = form.bare_content ? Content(signature->cms.get(), indirect_data) : nullptr;
    std::string_view inside;
    const EVP_MD *md = nullptr;
    std::string digest;
    if (!content || !ReadIndirectData(View(content), &inside, &md, &digest))
        return Fail(why, "its signature's content is not an Authenticode SpcIndirectDataContent of a program");
    if (!md)
        return Fail(why, "its signature's file digest is weaker than SHA-256");
    if (digest != AuthenticodeDigest(file, pe, md))
        return Fail(why, "its signature was made for another file (its digest is not this file's)");
    signature->algorithm = OBJ_nid2sn(EVP_MD_get_type(md));
    if (!CheckSignedData(signature->cms.get(), form, indirect_data, inside, "its signature", &signature->certificates,
                         &signature->signer, why))
        return false;
    // Authenticode names one digest throughout; Windows takes no other.
    const ASN1_OBJECT *signers = DigestAlgorithm(SignerOf(signature->cms.get()))->algorithm;
    if (OBJ_obj2nid(signers) != EVP_MD_get_type(md))
        return Fail(why, "its signature's digests differ: its file's is " + signature->algorithm + ", its signer's " +
                             OBJ_nid2sn(OBJ_obj2nid(signers)));
    if (!ListedDigests(form, DigestAlgorithm(SignerOf(signature->cms.get())), true, "its signature", why))
        return false;
    return CheckTimestamp(signature, why);
}

std::string ShowTime(std::time_t time)
{
    std::tm parts{};
    char shown[32];
    // The usual form takes 23 characters and a terminator. strftime returns 0 if a huge year does
    // not fit, and the fallback text is shown.
    if (!gmtime_r(&time, &parts) || !std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &parts))
        return "(a time that cannot be shown)";
    return shown;
}
