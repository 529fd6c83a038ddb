/*
 * Checks the PKCS#7 signature embedded in a PE program and formats times for display.
 * CheckSignature parses the structure, compares the file digest it states with one computed from
 * the file, and passes it to CheckSignedData; CheckTimestamp puts the nested timestamp token
 * through the same routine. The order matters, because the helpers read d.sign and the first
 * signer without testing them, relying on earlier type and count checks. Results gather in the
 * caller's Signature, whose signer and authority point into the PKCS7 structures it owns. The
 * first failed check writes its message to *why and ends the work.
 */
#include "authenticode.h"

#include "der.h"
#include "name.h"
#include "trust.h"

#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <vector>

namespace {

// These are dotted text because Oid yields that form, and the checks compare the two as strings.
const char indirect_data[] = "1.3.6.1.4.1.311.2.1.4";  // SpcIndirectDataContent
const char pe_image_data[] = "1.3.6.1.4.1.311.2.1.15"; // SpcPeImageData
const char rfc3161_token[] = "1.3.6.1.4.1.311.3.3.1";  // the timestamp, an unsigned attribute
// The content type of a timestamp token, whose content is a TSTInfo.
const char tst_info[] = "1.2.840.113549.1.9.16.1.4";

// The result is false in every case, so a check can set its message and leave in one return
// statement.
bool Fail(std::string *why, const std::string &what)
{
    *why = what;
    return false;
}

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

// The one value of the signed attribute TYPE, which must be there once.
const ASN1_TYPE *SignedAttribute(PKCS7_SIGNER_INFO *info, int type)
{
    // Starting at -1 searches from the first attribute, and searching again from the match finds a
    // repeat. A signer without signed attributes gives a negative index too, and so null.
    const int at = X509at_get_attr_by_NID(info->auth_attr, type, -1);
    if (at < 0 || X509at_get_attr_by_NID(info->auth_attr, type, at) >= 0)
        return nullptr;
    X509_ATTRIBUTE *attribute = X509at_get_attr(info->auth_attr, at);
    // An attribute that occurs once may still hold a set of several values; just one is accepted.
    return X509_ATTRIBUTE_count(attribute) == 1 ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
}

// The kind of key the signer's scheme names (EVP_PKEY_RSA for PKCS#1
// v1.5, EVP_PKEY_EC for ECDSA), with the signer's digest if it names one;
// EVP_PKEY_NONE for any other scheme (RSA-PSS, DSA, another digest).
int SchemeKey(PKCS7_SIGNER_INFO *info)
{
    int digest = OBJ_obj2nid(info->digest_alg->algorithm);
    int scheme = OBJ_obj2nid(info->digest_enc_alg->algorithm);
    // OBJ_find_sigid_algs splits a combined scheme: sha256WithRSAEncryption becomes the digest
    // SHA-256 and the key type rsaEncryption. A bare key type such as rsaEncryption cannot be
    // split, so it is let through by name and digest keeps the signer's own.
    if (!OBJ_find_sigid_algs(scheme, &digest, &scheme) && scheme != NID_rsaEncryption &&
        scheme != NID_X9_62_id_ecPublicKey)
        return EVP_PKEY_NONE;
    // After a split, digest is the one the scheme names and must match digest_alg. For example,
    // ecdsa-with-SHA384 beside a digest_alg of SHA-256 gives EVP_PKEY_NONE, while a bare key type
    // passes the comparison trivially.
    if (digest != OBJ_obj2nid(info->digest_alg->algorithm) ||
        (scheme != NID_rsaEncryption && scheme != NID_X9_62_id_ecPublicKey))
        return EVP_PKEY_NONE;
    return scheme == NID_rsaEncryption ? EVP_PKEY_RSA : EVP_PKEY_EC;
}

// The signature over the DER of the signed attributes, as a SET in the
// order they came, made by KEY with MD and the scheme the signer names.
bool SignedByKey(PKCS7_SIGNER_INFO *info, EVP_PKEY *key, const EVP_MD *md)
{
    // The certificate's key must be of the kind the scheme names, so an RSA key cannot answer for
    // a signature that claims ECDSA. A certificate whose public key cannot be decoded gives a null
    // key and is refused.
    if (!key || EVP_PKEY_get_base_id(key) != SchemeKey(info))
        return false;
    unsigned char *attributes = nullptr;
    // Inside the structure the attributes stand under an implicit [0] tag, but the signature
    // covers them under the SET tag, so they must be encoded anew. The PKCS7_ATTR_VERIFY template
    // does this without sorting; sorting could change the bytes and make the signature fail.
    const int length =
        ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(info->auth_attr), &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    if (length <= 0)
        return false;
    // OpenSSL allocated the buffer because attributes was null on entry, so it is freed here on
    // every way out.
    const std::unique_ptr<unsigned char, BytesFreer> owned(attributes);
    const std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>> context(EVP_MD_CTX_new());
    // Only 1 means a match: OpenSSL reports a mismatch as 0 and may report errors as negative
    // values, which a plain truth test would accept.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, md, nullptr, key) == 1 &&
           EVP_DigestVerify(context.get(), info->enc_digest->data, info->enc_digest->length, attributes, length) == 1;
}

bool Duplicated(STACK_OF(X509) * certificates, int i)
{
    // Looking only at earlier entries means the second copy is the one reported, and entry 0 never
    // is.
    for (int j = 0; j < i; j++) {
        if (X509_cmp(sk_X509_value(certificates, j), sk_X509_value(certificates, i)) == 0)
            return true;
    }
    return false;
}

// The certificates hold SIGNER's chain and nothing else: each one issued
// and signed the one below it, from SIGNER up; none twice.
bool OnlyTheChain(STACK_OF(X509) * certificates, X509 *signer, const std::string &what, std::string *why)
{
    // The caller has already found signer in this stack, so count is at least 1. A null stack
    // would give -1, which cannot size the vector.
    const int count = sk_X509_num(certificates);
    std::vector<bool> on_chain(count);
    for (int i = 0; i < count; i++) {
        if (Duplicated(certificates, i))
            return Fail(why,
                        what + " carries the certificate " + QuotedName(sk_X509_value(certificates, i)) + " twice");
        if (const std::string weakness = Weakness(sk_X509_value(certificates, i)); !weakness.empty())
            return Fail(why, what + " carries the certificate " + QuotedName(sk_X509_value(certificates, i)) + ", " +
                                 weakness);
        // This compares pointers, not contents: signer must be an element of this very stack. An
        // equal copy from elsewhere would leave its entry unmarked and have it refused below.
        on_chain[i] = sk_X509_value(certificates, i) == signer;
    }
    // The climb stops at a self-signed certificate or when no issuer is found, so a missing root
    // is no error: a signer and its intermediate alone both get marked and pass. Every step marks
    // a certificate not marked before, so the loop ends even if certificates issued each other.
    for (X509 *below = signer; !X509_self_signed(below, 0);) {
        X509 *above = nullptr;
        for (int i = 0; i < count && !above; i++) {
            X509 *candidate = sk_X509_value(certificates, i);
            EVP_PKEY *key = X509_get0_pubkey(candidate);
            // X509_check_issued compares names and identifiers, which anyone can copy; X509_verify
            // proves that the candidate's key signed the certificate below. Both are needed to
            // take a step.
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

// How many of CERTIFICATES have the issuer and serial number of ID: one
// alone names a signer, whichever a verifier would pick.
int Matches(STACK_OF(X509) * certificates, const PKCS7_ISSUER_AND_SERIAL *id)
{
    int matches = 0;
    for (int i = 0; i < sk_X509_num(certificates); i++) {
        X509 *certificate = sk_X509_value(certificates, i);
        // A serial number is unique only within one issuer, so both must agree.
        if (X509_NAME_cmp(X509_get_issuer_name(certificate), id->issuer) == 0 &&
            ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), id->serial) == 0)
            matches++;
    }
    return matches;
}

// A SignedData of CONTENT_TYPE whose one signer signed CONTENT (the bytes
// its messageDigest covers) with the key of the certificate it names,
// carrying that signer's chain alone. WHAT names it in messages.
bool CheckSignedData(PKCS7 *pkcs7, const char *content_type, std::string_view content, const std::string &what,
                     X509 **signer, std::string *why)
{
    // Everything after this reads sign and its contents without testing them again.
    if (!PKCS7_type_is_signed(pkcs7) || !pkcs7->d.sign || !pkcs7->d.sign->contents)
        return Fail(why, what + " is not a PKCS#7 SignedData");
    PKCS7_SIGNED *data = pkcs7->d.sign;
    STACK_OF(PKCS7_SIGNER_INFO) *infos = data->signer_info;
    // A missing stack counts as -1, which the message shows as 0.
    if (sk_PKCS7_SIGNER_INFO_num(infos) != 1)
        return Fail(why, what + " has " + std::to_string(std::max(0, sk_PKCS7_SIGNER_INFO_num(infos))) +
                             " signers, not one");
    if (sk_X509_CRL_num(data->crl) > 0)
        return Fail(why, what + " carries revocation lists, which its signer did not sign");
    // Each digest listed must be strong, even one the signer does not use. An empty list passes
    // here; CheckSignature asks for exactly one entry in the program's own signature.
    for (int i = 0; i < sk_X509_ALGOR_num(data->md_algs); i++) {
        if (!StrongDigest(sk_X509_ALGOR_value(data->md_algs, i)->algorithm))
            return Fail(why, what + " names a digest weaker than SHA-256 (" +
                                 Oid(sk_X509_ALGOR_value(data->md_algs, i)->algorithm) + ")");
    }
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(infos, 0);
    const EVP_MD *md = StrongDigest(info->digest_alg->algorithm);
    if (!md)
        return Fail(why,
                    what + "'s signer uses a digest weaker than SHA-256 (" + Oid(info->digest_alg->algorithm) + ")");
    *signer =
        X509_find_by_issuer_and_serial(data->cert, info->issuer_and_serial->issuer, info->issuer_and_serial->serial);
    // The certificate found is borrowed from data->cert, so nobody frees it separately. The search
    // returns the first match, and the next check makes sure there is no other.
    if (!*signer)
        return Fail(why, what + " does not carry the certificate of its signer");
    if (Matches(data->cert, info->issuer_and_serial) > 1)
        return Fail(why, what + " names its signer by an issuer and serial number that two of its certificates share");
    const ASN1_TYPE *type = SignedAttribute(info, NID_pkcs9_contentType);
    if (!type || type->type != V_ASN1_OBJECT || Oid(type->value.object) != content_type)
        return Fail(why, what + " has no contentType attribute, once, of its content's type");
    // The signature covers the attributes, not the content itself. This equality is what extends
    // it to the content; without it, signed attributes could be paired with any other content.
    const ASN1_TYPE *digest = SignedAttribute(info, NID_pkcs9_messageDigest);
    if (!digest || digest->type != V_ASN1_OCTET_STRING || View(digest->value.octet_string) != Digest(md, content))
        return Fail(why, what + "'s messageDigest attribute is not the digest of its content");
    // SignedByKey would fail on such a scheme as well, but asking first lets the message name the
    // scheme instead of blaming the key.
    if (SchemeKey(info) == EVP_PKEY_NONE)
        return Fail(why, what + " uses a scheme other than RSA PKCS#1 v1.5 or ECDSA with its digest (" +
                             Oid(info->digest_enc_alg->algorithm) + ")");
    if (!SignedByKey(info, X509_get0_pubkey(*signer), md))
        return Fail(why, what + " was not made by the key of the certificate it names, " + QuotedName(*signer));
    return OnlyTheChain(data->cert, *signer, what, why);
}

// The content of a SignedData, whose type is TYPE, as an ASN1_TYPE of KIND.
const ASN1_STRING *Content(PKCS7 *pkcs7, const char *type, int kind)
{
    // The type is compared before d.other is read because d is a union, and for PKCS#7's own types
    // it holds a different pointer. Callers must have established that sign and contents are not
    // null.
    const PKCS7 *contents = pkcs7->d.sign->contents;
    if (Oid(contents->type) != type || !contents->d.other || contents->d.other->type != kind)
        return nullptr;
    // What the string holds depends on KIND: for V_ASN1_SEQUENCE the whole encoding with tag and
    // length, for V_ASN1_OCTET_STRING the content alone. That is why ReadIndirectData strips a
    // header and CheckTimestamp does not.
    return contents->d.other->value.asn1_string;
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

// Whether BYTES, which PKCS7 was read from, are its DER: OpenSSL reads BER
// too, and checks a signature over the signed attributes encoded anew, so
// an encoding of its own of the attributes the signer signed would pass
// here and fail where the bytes themselves are hashed.
bool IsDer(PKCS7 *pkcs7, std::string_view bytes)
{
    unsigned char *der = nullptr;
    const int length = i2d_PKCS7(pkcs7, &der);
    const std::unique_ptr<unsigned char, BytesFreer> owned(der);
    // The length is tested first because a failed encoding gives no buffer to compare.
    return length > 0 && std::string_view(reinterpret_cast<char *>(der), length) == bytes;
}

// Needs a SignedData with at least one signer, which CheckSignedData has established by the time
// this is called.
std::string_view SignatureValue(PKCS7 *pkcs7)
{
    return View(sk_PKCS7_SIGNER_INFO_value(pkcs7->d.sign->signer_info, 0)->enc_digest);
}

// The unsigned attributes: none, or one RFC 3161 timestamp of this
// signature's value, itself a SignedData checked as the signature is.
bool CheckTimestamp(Signature *signature, std::string *why)
{
    // Reading signer 0 relies on CheckSignedData having found exactly one.
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->pkcs7->d.sign->signer_info, 0);
    // A signer without unsigned attributes has a null stack, which counts as -1. Then token stays
    // null and time keeps its 0.
    const int count = X509at_get_attr_count(info->unauth_attr);
    if (count <= 0)
        return true;
    // All types are looked at before the count, so a foreign attribute is reported by its OID and
    // not counted as a timestamp.
    for (int i = 0; i < count; i++) {
        const std::string oid = Oid(X509_ATTRIBUTE_get0_object(X509at_get_attr(info->unauth_attr, i)));
        if (oid != rfc3161_token)
            return Fail(why, "its signature carries unsigned data beside its timestamp (" + oid + ")");
    }
    if (count > 1)
        return Fail(why, "its signature carries " + std::to_string(count) + " timestamps, not one");
    X509_ATTRIBUTE *attribute = X509at_get_attr(info->unauth_attr, 0);
    const ASN1_TYPE *value = X509_ATTRIBUTE_count(attribute) == 1 ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (!value || value->type != V_ASN1_SEQUENCE)
        return Fail(why, "its timestamp is not one RFC 3161 token");
    // A V_ASN1_SEQUENCE value keeps its tag and length, so d2i_PKCS7 can read it directly. It
    // leaves at one past the last byte read; stopping short of the end means that other bytes
    // follow the token.
    const unsigned char *at = value->value.sequence->data;
    signature->token.reset(d2i_PKCS7(nullptr, &at, value->value.sequence->length));
    if (!signature->token || at != value->value.sequence->data + value->value.sequence->length ||
        !PKCS7_type_is_signed(signature->token.get()) || !signature->token->d.sign->contents)
        return Fail(why, "its timestamp is not one RFC 3161 token");
    if (!IsDer(signature->token.get(), View(value->value.sequence)))
        return Fail(why, "its timestamp is not in DER");
    // This is the TSTInfo without its OCTET STRING header, exactly what the token's messageDigest
    // covers, so it goes to CheckSignedData as it is.
    const ASN1_STRING *content = Content(signature->token.get(), tst_info, V_ASN1_OCTET_STRING);
    if (!content)
        return Fail(why, "its timestamp holds no TSTInfo");
    if (!CheckSignedData(signature->token.get(), tst_info, View(content), "its timestamp", &signature->authority, why))
        return false;
    if (X509at_get_attr_count(sk_PKCS7_SIGNER_INFO_value(signature->token->d.sign->signer_info, 0)->unauth_attr) > 0)
        return Fail(why, "its timestamp carries unsigned attributes, which no one signed");
    // The TSTInfo is read only after CheckSignedData, so the imprint and time below come from
    // bytes the authority signed.
    at = ASN1_STRING_get0_data(content);
    const TstInfo tst(d2i_TS_TST_INFO(nullptr, &at, ASN1_STRING_length(content)));
    if (!tst || at != ASN1_STRING_get0_data(content) + ASN1_STRING_length(content))
        return Fail(why, "its timestamp holds no TSTInfo");
    TS_MSG_IMPRINT *imprint = TS_TST_INFO_get_msg_imprint(tst.get());
    const EVP_MD *md = StrongDigest(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
    if (!md)
        return Fail(why, "its timestamp's imprint uses a digest weaker than SHA-256 (" +
                             Oid(TS_MSG_IMPRINT_get_algo(imprint)->algorithm) + ")");
    // The imprint is a digest of the program's signature value, which ties the token to this
    // signature; a genuine token taken from another program fails here. Its algorithm may differ
    // from the signature's own, so long as it is strong.
    if (View(TS_MSG_IMPRINT_get_msg(imprint)) != Digest(md, SignatureValue(signature->pkcs7.get())))
        return Fail(why, "its timestamp was made for another signature");
    std::tm time{};
    if (!ASN1_TIME_to_tm(TS_TST_INFO_get_time(tst.get()), &time))
        return Fail(why, "its timestamp's time cannot be read");
    // The parts are in UTC, so timegm is needed; mktime would shift them by the local time zone.
    signature->time = timegm(&time);
    return true;
}

} // namespace

bool CheckSignature(std::string_view file, const PeFile &pe, Signature *signature, std::string *why)
{
    const unsigned char *at = reinterpret_cast<const unsigned char *>(pe.signature.data());
    signature->pkcs7.reset(d2i_PKCS7(nullptr, &at, pe.signature.size()));
    // The parser must stop exactly at the end of pe.signature, so bytes after the structure are
    // refused.
    if (!signature->pkcs7 || at != reinterpret_cast<const unsigned char *>(pe.signature.data()) + pe.signature.size())
        return Fail(why, "its signature is not a PKCS#7 structure in DER");
    if (!IsDer(signature->pkcs7.get(), pe.signature))
        return Fail(why, "its signature is not a PKCS#7 structure in DER");
    // Must come before Content, which follows d.sign->contents unchecked.
    if (!PKCS7_type_is_signed(signature->pkcs7.get()) || !signature->pkcs7->d.sign->contents)
        return Fail(why, "its signature is not a PKCS#7 SignedData");
    const ASN1_STRING *content = Content(signature->pkcs7.get(), indirect_data, V_ASN1_SEQUENCE);
    std::string_view inside;
    const EVP_MD *md = nullptr;
    std::string digest;
    if (!content || !ReadIndirectData(View(content), &inside, &md, &digest))
        return Fail(why, "its signature's content is not an Authenticode SpcIndirectDataContent of a program");
    if (!md)
        return Fail(why, "its signature's file digest is weaker than SHA-256");
    // So far the digest is only a claim in the file. CheckSignedData then shows that the signer
    // signed inside, the bytes that hold it; the two checks together bind the signer to this file.
    if (digest != AuthenticodeDigest(file, pe, md))
        return Fail(why, "its signature was made for another file (its digest is not this file's)");
    signature->algorithm = OBJ_nid2sn(EVP_MD_get_type(md));
    if (!CheckSignedData(signature->pkcs7.get(), indirect_data, inside, "its signature", &signature->signer, why))
        return false;
    // Authenticode names one digest throughout; Windows takes no other.
    const PKCS7_SIGNED *data = signature->pkcs7->d.sign;
    // StrongDigest alone would let a SHA-256 file digest stand beside a SHA-384 signer digest;
    // this comparison refuses the pair.
    const ASN1_OBJECT *signers = sk_PKCS7_SIGNER_INFO_value(data->signer_info, 0)->digest_alg->algorithm;
    if (OBJ_obj2nid(signers) != EVP_MD_get_type(md))
        return Fail(why, "its signature's digests differ: its file's is " + signature->algorithm + ", its signer's " +
                             OBJ_nid2sn(OBJ_obj2nid(signers)));
    // The list of digests lies outside the signed attributes, so it must say exactly what the
    // signer's entry says. OBJ_cmp gives 0 for equal OIDs.
    if (sk_X509_ALGOR_num(data->md_algs) != 1 ||
        OBJ_cmp(sk_X509_ALGOR_value(data->md_algs, 0)->algorithm, signers) != 0)
        return Fail(why, "its signature lists digests other than its signer's alone");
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
