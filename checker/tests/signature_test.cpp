#include "builder.h"
#include "authenticode.h"
#include "cms_form.h"
#include "der.h"
#include "signature.h"

#include <gtest/gtest.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <vector>

namespace {

struct Case {
    const char *title;
    std::function<std::string()> program;
    const Issued *root; // the roots to check against, if any
    int status;
    std::string said;           // the report when accepted, what is wrong when refused
    std::time_t checked_at = 0; // the time of the check, when not now
};

// The form the reports use, in UTC whatever the machine's time zone.
std::string Time(std::time_t time)
{
    std::tm parts{};
    gmtime_r(&time, &parts);
    // The text takes 23 characters and a final zero.
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return shown;
}

const std::time_t now = ThePki().time + 60;
const std::string unvouched = " (a name that no root given here vouches for)\n";
// Without roots, and with them.
const std::string signed_by = "made for this file, with SHA256 digests\n"
                              "by CN=secstatus test signer, O=secstatus" +
                              unvouched;
const std::string vouched_by = "made for this file, with SHA256 digests\n"
                               "by CN=secstatus test signer, O=secstatus\n";
const std::string timestamped = "timestamped " + Time(ThePki().time) +
                                " by CN=secstatus test timestamp (a name, and so a time, that no root given here "
                                "vouches for)\n";
const std::string vouched_timestamp = "timestamped " + Time(ThePki().time) + " by CN=secstatus test timestamp\n";
const std::string chains = "chain: CN=secstatus test signer, O=secstatus\n"
                           "chain: CN=secstatus test intermediate\n"
                           "chain: CN=secstatus test root\n";
const std::string timestamped_with_roots =
    vouched_by + vouched_timestamp + chains + "timestamp chain: CN=secstatus test timestamp\n" +
    "timestamp chain: CN=secstatus test root\n" + "checked at " + Time(ThePki().time) + ", the timestamp's time\n";

// Signs a program by a default recipe with CHANGE applied. CHANGE is a plain function pointer, so
// a lambda passed here cannot capture; rows reach shared objects through functions such as
// ThePki().
std::string With(void (*change)(Recipe *))
{
    Recipe recipe;
    change(&recipe);
    return SignedProgram(recipe);
}

// A program signed by SIGNER, with ISSUER's certificate for its chain.
std::string SignedBy(const Issued &signer, const Issued &issuer = ThePki().intermediate)
{
    Recipe recipe;
    recipe.signer = &signer;
    recipe.certificates = {&signer, &issuer};
    return SignedProgram(recipe);
}

// A named function because several rows need a timestamp and nothing else.
void Timestamped(Recipe *recipe)
{
    recipe->timestamp = true;
}

// DER, a SignedData the builder made, read back to be changed.
Pkcs7 Decoded(const std::string &der)
{
    const unsigned char *at = reinterpret_cast<const unsigned char *>(der.data());
    return Pkcs7(d2i_PKCS7(nullptr, &at, static_cast<long>(der.size())));
}

// A timestamped program whose token's DER RECODE changes before it is
// added.
std::string WithTokenRecoded(void (*recode)(std::string *))
{
    Recipe recipe;
    recipe.timestamp = true;
    recipe.token_recode = recode;
    return SignedProgram(recipe);
}

// The table's offset, from the program's certificate table entry, where
// a PE32+ program's headers put it (kDirectoryAt in Program()'s).
size_t TableOf(const std::string &file)
{
    return GetWord(file, GetWord(file, 0x3C) + kDirectoryAt - 0x40);
}

const Issued &Nasty()
{
    static const Issued nasty = IssueFor(
        SharedKey(Shared::kSigner),
        {{"CN", "a\r\n\x1b[8m"}, {"O", "北京星辰软件有限公司"}, {"OU", "x, CN=y\\z"}, {"+CN", "\xE2\x80\xAEgpj.exe"}},
        &ThePki().intermediate, "basicConstraints=CA:FALSE;extendedKeyUsage=codeSigning");
    return nasty;
}

// A self-signed certificate of the signer's issuer's name and key, under
// the signer's serial number: a second certificate the signer's issuer
// and serial number name.
const Issued &Twin()
{
    static const Issued twin = [] {
        Issued made;
        // A duplicate, as the intermediate itself serves the other rows.
        made.certificate.reset(X509_dup(ThePki().intermediate.certificate.get()));
        X509 *certificate = made.certificate.get();
        // The signer's certificate names the intermediate as issuer. With the intermediate's own
        // name as issuer and the signer's serial number, this certificate matches the same pair.
        X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
        X509_set_serialNumber(certificate, X509_get_serialNumber(ThePki().signer.certificate.get()));
        // Comes last, since the signature covers the name and number set above. The key and
        // subject are the intermediate's, so the twin can also stand as the signer's issuer, and
        // the row needs no other certificate.
        X509_sign(certificate, ThePki().intermediate.key.get(), EVP_sha256());
        return made;
    }();
    return twin;
}

// The signer's signed attributes changed by CHANGE, and signed anew by
// its key, as a sender with the key would.
void Resigned(PKCS7 *signature, void (*change)(STACK_OF(X509_ATTRIBUTE) *))
{
    // Signing again matters: otherwise the value would no longer fit the attributes, and a row
    // could be refused for that and not for the attribute it changes. The SignerInfo still holds
    // its key, so none is passed.
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
    change(info->auth_attr);
    PKCS7_SIGNER_INFO_sign(info);
}

// The first attribute of TYPE, searched from the start by the -1. It still belongs to the stack,
// so callers duplicate it before adding it again.
X509_ATTRIBUTE *Attribute(STACK_OF(X509_ATTRIBUTE) * attributes, int type)
{
    return X509at_get_attr(attributes, X509at_get_attr_by_NID(attributes, type, -1));
}

// The signer's attributes signed anew by its key with RSA-PSS, which the
// SignerInfo names.
void SignedWithPss(PKCS7 *signature)
{
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
    unsigned char *attributes = nullptr;
    // What is signed is the attributes under the tag of a SET, not the context tag they have
    // inside the SignerInfo. PKCS7_ATTR_SIGN encodes them that way.
    const int length =
        ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(info->auth_attr), &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
    const std::unique_ptr<unsigned char, BytesFreer> owned(attributes);
    const std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>> context(EVP_MD_CTX_new());
    // Belongs to the digest context, so it is not freed here.
    EVP_PKEY_CTX *key = nullptr;
    // Room for the signature of an RSA key of up to 4096 bits.
    unsigned char value[512];
    size_t size = sizeof value;
    // The padding has to be set between the start and the signing, or the value would be PKCS#1
    // v1.5. A failure leaves the function before the SignerInfo is touched.
    ASSERT_TRUE(length > 0 &&
                EVP_DigestSignInit(context.get(), &key, EVP_sha256(), nullptr, ThePki().signer.key.get()) == 1 &&
                EVP_PKEY_CTX_set_rsa_padding(key, RSA_PKCS1_PSS_PADDING) == 1 &&
                EVP_DigestSign(context.get(), value, &size, attributes, length) == 1);
    ASN1_STRING_set(info->enc_digest, value, static_cast<int>(size));
    // Names the scheme really used, so value and name agree and the scheme alone is left to
    // refuse.
    X509_ALGOR_set0(info->digest_enc_alg, OBJ_nid2obj(NID_rsassaPss), V_ASN1_UNDEF, nullptr);
}

// The timestamp authority's certificate issued anew by the root, for its
// key and under its serial number, changed by CHANGE.
Issued ReissuedAuthority(void (*change)(X509 *))
{
    Issued made;
    made.certificate.reset(X509_dup(ThePki().authority.certificate.get()));
    change(made.certificate.get());
    X509_sign(made.certificate.get(), ThePki().root.key.get(), EVP_sha256());
    return made;
}

void RemovePurposes(X509 *certificate)
{
    X509_EXTENSION_free(X509_delete_ext(certificate, X509_get_ext_by_NID(certificate, NID_ext_key_usage, -1)));
}

// The authority's certificate naming no purpose.
const Issued &PlainAuthority()
{
    static const Issued plain = ReissuedAuthority(RemovePurposes);
    return plain;
}

// A timestamp of SIGNATURE carrying AUTHORITY's certificate instead of
// the authority's own.
void TimestampedCarrying(PKCS7 *signature, const Issued &authority)
{
    const Pkcs7 token = Timestamp(ValueOf(signature));
    STACK_OF(X509) *certificates = token->d.sign->cert;
    for (int i = 0; i < sk_X509_num(certificates); i++) {
        // sk_X509_set returns the new value, not the one it replaces.
        X509 *carried = sk_X509_value(certificates, i);
        if (X509_cmp(carried, ThePki().authority.certificate.get()) == 0) {
            sk_X509_set(certificates, i, X509_dup(authority.certificate.get()));
            X509_free(carried);
        }
    }
    AddTimestamp(signature, token.get());
}

void TimestampedByPlainAuthority(PKCS7 *signature)
{
    TimestampedCarrying(signature, PlainAuthority());
}

// Made on first use and kept, since recipes hold only its address. A curve that is accepted.
const Issued &P256Signer()
{
    static const Issued signer = EcSigner("P-256");
    return signer;
}

// The same certificate on a curve outside the accepted P-256, P-384 and P-521.
const Issued &Secp256k1Signer()
{
    static const Issued signer = EcSigner("secp256k1");
    return signer;
}

// The signer's signed attribute TYPE given a second value, its first.
template <int type> void SecondValue(STACK_OF(X509_ATTRIBUTE) * attributes)
{
    X509_ATTRIBUTE *attribute = Attribute(attributes, type);
    const ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(attribute, 0);
    X509_ATTRIBUTE_set1_data(attribute, value->type, value->value.ptr, -1);
}

// A program whose signed attribute TYPE holds two values, signed anew.
template <int type> std::string SignedWithTwoValues()
{
    return With(
        [](Recipe *recipe) { recipe->change = [](PKCS7 *signature) { Resigned(signature, SecondValue<type>); }; });
}

// A certificate of the intermediate's name, issued by the root, for
// another key; like every certificate here, without key identifiers.
const Issued &Impostor()
{
    static const Issued impostor = Issue({{"CN", "secstatus test intermediate"}}, &ThePki().root,
                                         "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign");
    return impostor;
}

// The signer's content, SpcIndirectDataContent, as EDIT changes it, its
// messageDigest and the signer's value made anew: a signer's own content.
void Recontented(PKCS7 *signature, std::string (*edit)(const std::string &))
{
    ASN1_STRING *content = signature->d.sign->contents->d.other->value.sequence;
    const std::string changed =
        edit(std::string(reinterpret_cast<const char *>(content->data), static_cast<size_t>(content->length)));
    ASN1_STRING_set(content, changed.data(), static_cast<int>(changed.size()));
    Der whole;
    ReadDer(changed, &whole);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(whole.content.data(), whole.content.size(), digest, &size, EVP_sha256(), nullptr);
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
    ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(value, digest, static_cast<int>(size));
    PKCS7_add_signed_attribute(info, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, value);
    PKCS7_SIGNER_INFO_sign(info);
}

// A program signed with its SpcIndirectDataContent as EDIT changes it.
std::string SignedWithContent(std::string (*edit)(const std::string &))
{
    Recipe recipe;
    recipe.change = [edit](PKCS7 *signature) { Recontented(signature, edit); };
    return SignedProgram(recipe);
}

// The SEQUENCE DER with ELEMENT added last.
std::string Appended(const std::string &der, const std::string &element)
{
    Der whole;
    ReadDer(der, &whole);
    return WriteDer(whole.tag, std::string(whole.content) + element);
}

// The parts of the SignedData in the ContentInfo DER, for a recode.
struct SignedDataParts {
    Der info, type, explicit_zero, signed_data;
    std::vector<Der> parts; // version, digestAlgorithms, encapContentInfo, ..., signerInfos
};
SignedDataParts PartsOf(const std::string &der)
{
    SignedDataParts made;
    ReadDer(der, &made.info);
    ReadDer(made.info.content, &made.type);
    ReadDer(made.info.content.substr(made.type.whole.size()), &made.explicit_zero);
    ReadDer(made.explicit_zero.content, &made.signed_data);
    for (std::string_view rest = made.signed_data.content; !rest.empty();) {
        Der part;
        if (!ReadDer(rest, &part))
            break;
        made.parts.push_back(part);
        rest.remove_prefix(part.whole.size());
    }
    return made;
}

// DER, a ContentInfo of a SignedData, with the SignedData's digest SET (and
// nothing else) given its length in a needless long form: a SET that the
// form of CMS writes anew.
void DigestsInALongForm(std::string *der)
{
    const SignedDataParts parts = PartsOf(*der);
    std::string content;
    for (size_t i = 0; i < parts.parts.size(); i++) {
        const Der &part = parts.parts[i];
        content +=
            i != 1 ? std::string(part.whole)
                   : std::string{'\x31', '\x81', static_cast<char>(part.content.size())} + std::string(part.content);
    }
    *der = WriteDer(0x30, std::string(parts.type.whole) + WriteDer(0xA0, WriteDer(0x30, content)));
}

// A signer under a chain of kMostCertificates certificates, itself
// included and the root not: CAs below the intermediate, each for the
// intermediate's key.
struct LongChain {
    std::vector<Issued> links;
    Issued signer;
};

const LongChain &TheLongChain()
{
    static const LongChain chain = [] {
        LongChain made;
        const Issued *above = &ThePki().intermediate;
        made.links.reserve(kMostCertificates);
        for (int i = 2; i < kMostCertificates; i++) {
            made.links.push_back(
                IssueWithKey({{"CN", "secstatus test link " + std::to_string(i)}}, *above, ThePki().intermediate));
            above = &made.links.back();
        }
        made.signer =
            IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test signer"}, {"O", "secstatus"}}, above,
                     "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning");
        return made;
    }();
    return chain;
}

// A program signed at the end of the long chain, carrying it, and EXTRA.
std::string SignedUnderTheLongChain(const Issued *extra)
{
    Recipe recipe;
    recipe.signer = &TheLongChain().signer;
    recipe.certificates = {&TheLongChain().signer, &ThePki().intermediate};
    for (const Issued &link : TheLongChain().links)
        recipe.certificates.push_back(&link);
    if (extra)
        recipe.certificates.push_back(extra);
    return SignedProgram(recipe);
}

// The real program NAME, as checker/tests/real/README.md names it.
std::string Real(const char *name)
{
    return Contents(std::string(CHECKER_REAL_PROGRAMS) + "/" + name);
}

// A SignedData of no content: its ContentInfo's type alone, 13 bytes.
const std::string content_less("\x30\x0B\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 13);

// The optional header's SizeOfHeaders.
const size_t kHeadersSizeAt = kOptionalAt + 60;

// Windows' rules and the checks that need no root.

const std::time_t after_expiry = ThePki().time + 3 * 86400; // past every certificate's notAfter

std::time_t TimeOf(const ASN1_TIME *time)
{
    std::tm parts{};
    ASN1_TIME_to_tm(time, &parts);
    return timegm(&parts);
}

const Issued &LifetimeSigner()
{
    static const Issued signer =
        IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test lifetime signer"}}, &ThePki().intermediate,
                 "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;"
                 "extendedKeyUsage=codeSigning,1.3.6.1.4.1.311.10.3.13");
    return signer;
}

// A program signed by SIGNER, carrying ISSUER's certificate, timestamped.
std::string TimestampedBy(const Issued &signer, const Issued &issuer)
{
    Recipe recipe;
    recipe.signer = &signer;
    recipe.certificates = {&signer, &issuer};
    recipe.timestamp = true;
    return SignedProgram(recipe);
}

// An intermediate that expires a day before the signers it issued, which
// are for lifetime signing or not.
const Issued &ShortLivedIntermediate()
{
    static const Issued intermediate =
        IssueFor(SharedKey(Shared::kCa), {{"CN", "secstatus test short-lived intermediate"}}, &ThePki().root,
                 "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign", -1, 1);
    return intermediate;
}

const Issued &LifetimeSignerOfTheShortLived()
{
    static const Issued signer =
        IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test lifetime signer"}}, &ShortLivedIntermediate(),
                 "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;"
                 "extendedKeyUsage=codeSigning,1.3.6.1.4.1.311.10.3.13");
    return signer;
}

const Issued &SignerOfTheShortLived()
{
    static const Issued signer = IssueFor(
        SharedKey(Shared::kSigner), {{"CN", "secstatus test signer"}, {"O", "secstatus"}}, &ShortLivedIntermediate(),
        "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning");
    return signer;
}

// The authority's certificate, expiring a day before the signers' do.
const Issued &ShortLivedAuthority()
{
    static const Issued authority =
        ReissuedAuthority([](X509 *certificate) { X509_gmtime_adj(X509_getm_notAfter(certificate), 86400); });
    return authority;
}

// A chain that was valid a year ago, and whose signer has long expired:
// checked at a time given, not by the clock.
const Issued &OldRoot()
{
    static const Issued root = IssueFor(SharedKey(Shared::kCa), {{"CN", "secstatus test old root"}}, nullptr,
                                        "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign", -500, 2);
    return root;
}

const Issued &OldSigner()
{
    static const Issued signer = IssueFor(
        SharedKey(Shared::kSigner), {{"CN", "secstatus test old signer"}}, &OldRoot(),
        "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning", -400, -300);
    return signer;
}

const std::time_t after_the_intermediate = ThePki().time + 36 * 3600; // before its signers expire

// The root's name and key under another serial number: a second root that
// the carried chain reaches, which no verified chain holds.
const Issued &RootTwin()
{
    static const Issued twin = [] {
        Issued made;
        made.certificate.reset(X509_dup(ThePki().root.certificate.get()));
        ASN1_INTEGER_set(X509_get_serialNumber(made.certificate.get()), 1);
        X509_sign(made.certificate.get(), ThePki().root.key.get(), EVP_sha256());
        return made;
    }();
    return twin;
}

void RootTwinCarried(Recipe *recipe)
{
    recipe->certificates = {&ThePki().signer, &ThePki().intermediate, &RootTwin()};
}

void TimestampCarryingRootTwin(Recipe *recipe)
{
    recipe->change = [](PKCS7 *signature) {
        const Pkcs7 token = Timestamp(ValueOf(signature));
        PKCS7_add_certificate(token.get(), RootTwin().certificate.get());
        AddTimestamp(signature, token.get());
    };
}

const Issued &Sha1Root()
{
    static const Issued root =
        IssueFor(SharedKey(Shared::kCa), {{"CN", "secstatus test SHA-1 root"}}, nullptr,
                 "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign", -1, 2, EVP_sha1());
    return root;
}

const Issued &Sha1RootsSigner()
{
    static const Issued signer =
        IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test SHA-1 root's signer"}}, &Sha1Root(),
                 "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning");
    return signer;
}

const Issued &P521Signer()
{
    static const Issued signer = EcSigner("P-521");
    return signer;
}

void SignedOnP521(Recipe *recipe)
{
    recipe->signer = &P521Signer();
    recipe->certificates = {&P521Signer(), &ThePki().intermediate};
}

const Issued &CodeSigningAuthority()
{
    static const Issued authority = ReissuedAuthority([](X509 *certificate) {
        RemovePurposes(certificate);
        X509_EXTENSION *usage = X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, "codeSigning");
        X509_add_ext(certificate, usage, -1);
        X509_EXTENSION_free(usage);
    });
    return authority;
}

const Issued &ExpiredAuthority()
{
    static const Issued authority = ReissuedAuthority([](X509 *certificate) {
        X509_gmtime_adj(X509_getm_notBefore(certificate), -400 * 86400);
        X509_gmtime_adj(X509_getm_notAfter(certificate), -300 * 86400);
    });
    return authority;
}

const std::string timestamp_chain = "timestamp chain: CN=secstatus test timestamp\n"
                                    "timestamp chain: CN=secstatus test root\n";
const std::string lifetime_chain = "chain: CN=secstatus test lifetime signer\n"
                                   "chain: CN=secstatus test intermediate\n"
                                   "chain: CN=secstatus test root\n";
const std::string signer_not_after = Time(TimeOf(X509_get0_notAfter(ThePki().signer.certificate.get())));
const std::string signer_not_before = Time(TimeOf(X509_get0_notBefore(ThePki().signer.certificate.get())));

const Case cases[] = {
    {"Unsigned", [] { return Program(); }, nullptr, kUnsigned, "not signed\n"},
    {"Signed", [] { return SignedProgram({}); }, nullptr, kSigned, signed_by + "not timestamped\n"},
    {"Timestamped", [] { return With(Timestamped); }, nullptr, kSigned, signed_by + timestamped},
    {"ChecksumChanged",
     [] { return With([](Recipe *recipe) { recipe->patch = [](std::string *file) { (*file)[kChecksumAt] ^= 1; }; }); },
     nullptr, kSigned, signed_by + "not timestamped\n"},
    {"RootCarried",
     [] {
         return With(
             [](Recipe *recipe) { recipe->certificates = {&ThePki().signer, &ThePki().intermediate, &ThePki().root}; });
     },
     &ThePki().root, kSigned,
     vouched_by + "not timestamped\n" + chains + "checked at " + Time(now) + ", the time of this check\n"},
    {"TimestampedWithRoots", [] { return With(Timestamped); }, &ThePki().root, kSigned, timestamped_with_roots},
    {"SignerNamedWithControlsBidiAndSeparators",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &Nasty();
             recipe->certificates = {&Nasty(), &ThePki().intermediate};
         });
     },
     nullptr, kSigned,
     "made for this file, with SHA256 digests\n"
     "by CN=a\\x0D\\x0A\\x1B[8m, O=北京星辰软件有限公司, OU=x\\, CN\\=y\\\\z+CN=\\u{202E}gpj.exe" +
         unvouched + "not timestamped\n"},
    {"AnotherProgramsSignature", [] { return With([](Recipe *recipe) { recipe->signed_filler = 'B'; }); }, nullptr,
     kRefused, "its signature was made for another file (its digest is not this file's)"},
    {"PatchedDigest",
     [] {
         return With([](Recipe *recipe) {
             recipe->signed_filler = 'B';
             recipe->change = [](PKCS7 *signature) {
                 ASN1_STRING *content = signature->d.sign->contents->d.other->value.sequence;
                 std::string bytes(reinterpret_cast<char *>(content->data), content->length);
                 const std::string theirs = Digest(Program(0x20B, 'B'), EVP_sha256());
                 bytes.replace(bytes.find(theirs), theirs.size(), Digest(Program(), EVP_sha256()));
                 ASN1_STRING_set(content, bytes.data(), static_cast<int>(bytes.size()));
             };
         });
     },
     nullptr, kRefused, "its signature's messageDigest attribute is not the digest of its content"},
    {"ContentTypeMissing",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 Resigned(signature, [](STACK_OF(X509_ATTRIBUTE) * attributes) {
                     X509_ATTRIBUTE_free(
                         X509at_delete_attr(attributes, X509at_get_attr_by_NID(attributes, NID_pkcs9_contentType, -1)));
                 });
             };
         });
     },
     nullptr, kRefused, "its signature has no contentType attribute, once, of its content's type"},
    {"ContentTypeTwice",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 Resigned(signature, [](STACK_OF(X509_ATTRIBUTE) * attributes) {
                     sk_X509_ATTRIBUTE_push(attributes,
                                            X509_ATTRIBUTE_dup(Attribute(attributes, NID_pkcs9_contentType)));
                 });
             };
         });
     },
     nullptr, kRefused, "its signature has no contentType attribute, once, of its content's type"},
    {"MessageDigestTwice",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 Resigned(signature, [](STACK_OF(X509_ATTRIBUTE) * attributes) {
                     X509_ATTRIBUTE *other = X509_ATTRIBUTE_dup(Attribute(attributes, NID_pkcs9_messageDigest));
                     X509_ATTRIBUTE_get0_type(other, 0)->value.octet_string->data[0] ^= 1;
                     sk_X509_ATTRIBUTE_push(attributes, other);
                 });
             };
         });
     },
     nullptr, kRefused, "its signature's messageDigest attribute is not the digest of its content"},
    {"SignerNamedTwice",
     [] { return With([](Recipe *recipe) { recipe->certificates = {&ThePki().signer, &Twin()}; }); }, nullptr, kRefused,
     "its signature names its signer by an issuer and serial number that two of its certificates share"},
    {"SignerDigestNotTheFiles", [] { return With([](Recipe *recipe) { recipe->signer_md = EVP_sha384(); }); }, nullptr,
     kRefused, "its signature's digests differ: its file's is SHA256, its signer's SHA384"},
    {"SecondDigestListed",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 X509_ALGOR *algorithm = X509_ALGOR_new();
                 X509_ALGOR_set_md(algorithm, EVP_sha512());
                 sk_X509_ALGOR_push(signature->d.sign->md_algs, algorithm);
             };
         });
     },
     nullptr, kRefused, "its signature lists digests other than its signer's alone"},
    {"MessageDigestInBer",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 const std::string type("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x04\x31\x22", 13);
                 *der = Lengthened(*der, der->substr(der->find(type) + type.size(), 34));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 structure in DER"},
    {"TimestampInBer",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->recode = [](std::string *der) {
                 const std::string type("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x04\x31\x22", 13);
                 *der = Lengthened(*der, der->substr(der->rfind(type) + type.size(), 34));
             };
         });
     },
     nullptr, kRefused, "its timestamp is not in DER"},
    {"WeakSignerKey", [] { return SignedBy(ThePki().weak_signer); }, nullptr, kRefused,
     "its signature carries the certificate \"CN=secstatus test weak signer\", whose key is neither RSA of 2048 bits "
     "or more nor EC on P-256, P-384 or P-521"},
    {"Sha1SignedCertificate", [] { return SignedBy(ThePki().sha1_signer); }, nullptr, kRefused,
     "its signature carries the certificate \"CN=secstatus test SHA-1 signer\", signed with a digest weaker than "
     "SHA-256"},
    {"RsaPssSigner", [] { return With([](Recipe *recipe) { recipe->change = SignedWithPss; }); }, nullptr, kRefused,
     "its signature uses a scheme other than RSA PKCS#1 v1.5 or ECDSA with its digest (1.2.840.113549.1.1.10)"},
    {"SchemeOfAnotherDigest",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 X509_ALGOR_set0(sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->digest_enc_alg,
                                 OBJ_nid2obj(NID_md5WithRSAEncryption), V_ASN1_NULL, nullptr);
             };
         });
     },
     nullptr, kRefused,
     "its signature uses a scheme other than RSA PKCS#1 v1.5 or ECDSA with its digest (1.2.840.113549.1.1.4)"},
    {"EcdsaSigner",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &P256Signer();
             recipe->certificates = {&P256Signer(), &ThePki().intermediate};
         });
     },
     nullptr, kSigned, signed_by + "not timestamped\n"},
    {"EcdsaOnACurveWindowsLacks",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &Secp256k1Signer();
             recipe->certificates = {&Secp256k1Signer(), &ThePki().intermediate};
         });
     },
     nullptr, kRefused,
     "its signature carries the certificate \"CN=secstatus test signer, O=secstatus\", whose key is neither RSA of "
     "2048 bits or more nor EC on P-256, P-384 or P-521"},
    {"SecondSigner",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) { AddSecondSigner(signature, ThePki().signer); };
         });
     },
     nullptr, kRefused, "its signature has 2 signers, not one"},
    {"MovedTimestamp",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 const Pkcs7 theirs = Sign(Program(0x20B, 'B'), Recipe{});
                 AddTimestamp(signature, Timestamp(ValueOf(theirs.get())).get());
             };
         });
     },
     nullptr, kRefused, "its timestamp was made for another signature"},
    {"PayloadInTheTimestampsAttribute",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, kTimestampAttribute,
                                      std::string("\x30\x82\x01\x04\x04\x82\x01\x00", 8) + std::string(256, 'x'));
             };
         });
     },
     nullptr, kRefused, "its timestamp is not one RFC 3161 token"},
    {"AttributeBesideTheTimestamp",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, "1.3.6.1.4.1.42921.1.2.1", std::string("\x30\x03\x04\x01x", 5));
             };
         });
     },
     nullptr, kRefused, "its signature carries unsigned data beside its timestamp (1.3.6.1.4.1.42921.1.2.1)"},
    {"TwoTimestamps",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->change = [](PKCS7 *signature) { AddTimestamp(signature, Timestamp(ValueOf(signature)).get()); };
         });
     },
     nullptr, kRefused, "its signature carries 2 timestamps, not one"},
    {"PayloadCertificate",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 PKCS7_add_certificate(signature, ThePki().other_root.certificate.get());
             };
         });
     },
     nullptr, kRefused,
     "its signature carries a certificate that is not on its signer's chain: \"CN=secstatus test other root\""},
    {"CertificateTwice",
     [] {
         return With([](Recipe *recipe) {
             recipe->certificates = {&ThePki().signer, &ThePki().intermediate, &ThePki().intermediate};
         });
     },
     nullptr, kSigned, signed_by + "not timestamped\n"},
    {"SignersCertificateMissing",
     [] { return With([](Recipe *recipe) { recipe->certificates = {&ThePki().intermediate}; }); }, nullptr, kRefused,
     "its signature does not carry the certificate of its signer"},
    {"SignatureValueChanged",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->enc_digest->data[10] ^= 1;
             };
         });
     },
     nullptr, kRefused,
     "its signature was not made by the key of the certificate it names, \"CN=secstatus test signer, O=secstatus\""},
    {"PaddingNotZeros",
     [] {
         return With([](Recipe *recipe) {
             recipe->extra_padding = 8;
             recipe->padding = 1;
         });
     },
     nullptr, kRefused, "its certificate table holds bytes other than zeros after the signature"},
    {"PaddingOver7Bytes", [] { return With([](Recipe *recipe) { recipe->extra_padding = 8; }); }, nullptr, kRefused,
     "its certificate table holds more than 7 bytes after the signature"},
    {"TableTruncated",
     [] {
         return With(
             [](Recipe *recipe) { recipe->patch = [](std::string *file) { file->resize(file->size() - 16); }; });
     },
     nullptr, kRefused, "its certificate table runs past the end of the file"},
    {"LengthOverlong",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 SetWord(file, TableOf(*file), GetWord(*file, TableOf(*file)) + 8);
             };
         });
     },
     nullptr, kRefused,
     "its certificate's length does not fill the certificate table (one certificate, 8-byte aligned)"},
    {"SecondCertificate",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 *file += std::string("\x10\0\0\0\0\x02\x02\0xxxxxxxx", 16);
                 SetWord(file, kDirectoryAt + 4, GetWord(*file, kDirectoryAt + 4) + 16);
             };
         });
     },
     nullptr, kRefused,
     "its certificate's length does not fill the certificate table (one certificate, 8-byte aligned)"},
    {"BytesAfterTheTable",
     [] {
         return With([](Recipe *recipe) { recipe->patch = [](std::string *file) { *file += std::string(512, 'A'); }; });
     },
     nullptr, kRefused, "512 bytes after its certificate table"},
    {"TableOverTheSection",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) {
                 SetWord(file, kDirectoryAt + 4, GetWord(*file, kDirectoryAt + 4) + TableOf(*file) - 0x300);
                 SetWord(file, kDirectoryAt, 0x300);
             };
         });
     },
     nullptr, kRefused, "its certificate table does not lie after its sections, inside the file"},
    {"HeadersOverTheSection",
     [] {
         return With([](Recipe *recipe) {
             recipe->prepare = [](std::string *program) { SetWord(program, kHeadersSizeAt, 0x300); };
         });
     },
     nullptr, kRefused, "not a Windows program (its sections do not follow its headers and one another, end to end)"},
    {"GapBeforeTheSection",
     [] {
         return With([](Recipe *recipe) {
             recipe->prepare = [](std::string *program) { SetWord(program, kHeadersSizeAt, 0x180); };
         });
     },
     nullptr, kRefused, "not a Windows program (its sections do not follow its headers and one another, end to end)"},
    {"SectionPastTheEnd",
     [] {
         return With([](Recipe *recipe) {
             recipe->prepare = [](std::string *program) { SetWord(program, kOptionalAt + 240 + 16, 0x10000); };
         });
     },
     nullptr, kRefused, "not a Windows program (a section lies outside the file)"},
    {"FourDirectories",
     [] {
         return With([](Recipe *recipe) {
             recipe->prepare = [](std::string *program) { SetWord(program, kOptionalAt + 108, 4); };
         });
     },
     nullptr, kRefused, "not a Windows program (its optional header has no certificate table entry)"},
    {"HugeDerLength",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) { SetWord(file, TableOf(*file) + 10, 0xFFFF, 2); };
         });
     },
     nullptr, kRefused, "its certificate holds no signature in DER within its length"},
    {"Revision1",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) { SetWord(file, TableOf(*file) + 4, 0x0100, 2); };
         });
     },
     nullptr, kRefused, "its certificate is not of revision 2.0"},
    {"CertificateOfX509",
     [] {
         return With([](Recipe *recipe) {
             recipe->patch = [](std::string *file) { SetWord(file, TableOf(*file) + 6, 1, 2); };
         });
     },
     nullptr, kRefused, "its certificate is not a PKCS#7 signature"},
    {"ThirtyTwoBit", [] { return Program(0x10B); }, nullptr, kRefused,
     "not a 64-bit Windows program (its optional header is not PE32+)"},
    {"NotAProgram", [] { return std::string("hello"); }, nullptr, kRefused, "not a Windows program (no MZ header)"},
    {"Sha1FileDigest", [] { return With([](Recipe *recipe) { recipe->md = EVP_sha1(); }); }, nullptr, kRefused,
     "its signature's file digest is weaker than SHA-256"},
    {"Sha1Signer", [] { return With([](Recipe *recipe) { recipe->signer_md = EVP_sha1(); }); }, nullptr, kRefused,
     "its signature names a digest weaker than SHA-256 (1.3.14.3.2.26)"},
    {"Sha1TimestampImprint",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddTimestamp(signature, Timestamp(ValueOf(signature), EVP_sha1()).get());
             };
         });
     },
     nullptr, kRefused, "its timestamp's imprint uses a digest weaker than SHA-256 (1.3.14.3.2.26)"},
    {"WrongRoot", [] { return With(Timestamped); }, &ThePki().other_root, kRefused,
     "the certificate \"CN=secstatus test intermediate\": unable to get local issuer certificate"},
    {"IntermediateForTlsAlone", [] { return SignedBy(ThePki().tls_signer, ThePki().tls_intermediate); }, &ThePki().root,
     kRefused,
     "the certificate \"CN=secstatus test TLS intermediate\" is not one for signing code: its purposes are TLS Web "
     "Server Authentication, TLS Web Client Authentication"},
    {"TimestampAuthorityOfNoPurpose",
     [] { return With([](Recipe *recipe) { recipe->change = TimestampedByPlainAuthority; }); }, &ThePki().root,
     kRefused,
     "its timestamp: the certificate \"CN=secstatus test timestamp\" is not one for time stamping: it names no "
     "purposes"},
    {"IntermediateNoCA", [] { return SignedBy(ThePki().bare_signer, ThePki().bare_intermediate); }, &ThePki().root,
     kRefused, "the certificate \"CN=secstatus test bare intermediate\": invalid CA certificate"},
    {"Expired", [] { return SignedBy(ThePki().expired); }, &ThePki().root, kRefused,
     "the certificate \"CN=secstatus test expired\" at " + Time(now) +
         ", the time of this check: certificate has expired"},
    // The forms real signers and timestamp servers make.
    {"AttributeCertificateInTheToken",
     [] { return WithTokenRecoded([](std::string *der) { *der = WithCarried(*der, AttributeCertificate()); }); },
     &ThePki().root, kSigned, timestamped_with_roots},
    // What no one signed rides in a release no further: an attribute
    // certificate in the timestamp alone, one, of a bounded size.
    {"AttributeCertificateInTheSignature",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) { *der = WithCarried(*der, AttributeCertificate()); };
         });
     },
     nullptr, kRefused, "its signature carries an attribute certificate, which no one signed: only a timestamp may"},
    {"TwoAttributeCertificatesInTheToken",
     [] {
         return WithTokenRecoded([](std::string *der) {
             *der = WithCarried(WithCarried(*der, AttributeCertificate()), AttributeCertificate());
         });
     },
     nullptr, kRefused, "its timestamp carries 2 attribute certificates, not one at most"},
    {"AttributeCertificateAtTheBound",
     [] {
         return WithTokenRecoded(
             [](std::string *der) { *der = WithCarried(*der, AttributeCertificate(kLargestAttributeCertificate)); });
     },
     &ThePki().root, kSigned, timestamped_with_roots},
    {"AttributeCertificateOverTheBound",
     [] {
         return WithTokenRecoded([](std::string *der) {
             *der = WithCarried(*der, AttributeCertificate(kLargestAttributeCertificate + 1));
         });
     },
     nullptr, kRefused,
     "its timestamp carries an attribute certificate of " + std::to_string(kLargestAttributeCertificate + 1) +
         " bytes, more than the " + std::to_string(kLargestAttributeCertificate) + " this check takes"},
    {"OtherCertificateFormInTheToken",
     [] {
         return WithTokenRecoded([](std::string *der) {
             *der = WithCarried(*der, WriteDer(0xA3, Oid("1.2.3.4") + WriteDer(0x04, std::string(100, 'P'))));
         });
     },
     nullptr, kRefused,
     "its timestamp carries a certificate neither X.509 nor an attribute certificate, which no one signed"},
    {"OtherCertificateFormInTheSignature",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 *der = WithCarried(*der, WriteDer(0xA3, Oid("1.2.3.4") + WriteDer(0x04, std::string(100, 'P'))));
             };
         });
     },
     nullptr, kRefused,
     "its signature carries a certificate neither X.509 nor an attribute certificate, which no one signed"},
    {"LeafTwice",
     [] {
         return With([](Recipe *recipe) {
             recipe->timestamp = true;
             recipe->certificates = {&ThePki().signer, &ThePki().signer, &ThePki().intermediate};
         });
     },
     nullptr, kSigned, signed_by + timestamped},
    {"AuthoritysChainCarried",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 const Pkcs7 token = Timestamp(ValueOf(signature));
                 PKCS7_add_certificate(token.get(), ThePki().root.certificate.get());
                 AddTimestamp(signature, token.get());
             };
         });
     },
     &ThePki().root, kSigned, timestamped_with_roots},
    {"Sha384Throughout",
     [] {
         return With([](Recipe *recipe) {
             recipe->md = EVP_sha384();
             recipe->change = [](PKCS7 *signature) {
                 AddTimestamp(signature, Timestamp(ValueOf(signature), EVP_sha384()).get());
             };
         });
     },
     nullptr, kSigned,
     "made for this file, with SHA384 digests\nby CN=secstatus test signer, O=secstatus" + unvouched + timestamped},
    {"LegacyCounterSignature",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, "1.2.840.113549.1.9.6",
                                      CounterSignature(signature, ThePki().authority));
                 PKCS7_add_certificate(signature, ThePki().authority.certificate.get());
                 PKCS7_add_certificate(signature, ThePki().root.certificate.get());
             };
         });
     },
     nullptr, kRefused,
     "its signature is timestamped by a legacy Authenticode counter-signature (1.2.840.113549.1.9.6), which this "
     "check does not take: only an RFC 3161 timestamp"},
    {"NestedSignature",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 Recipe sha384;
                 sha384.md = EVP_sha384();
                 AddUnsignedAttribute(signature, "1.3.6.1.4.1.311.2.4.1", Encoded(Sign(Program(), sha384).get()));
             };
         });
     },
     nullptr, kRefused,
     "its signature carries a second, nested signature (1.3.6.1.4.1.311.2.4.1), which this check does not take"},
    {"UnsignedDataWithoutATimestamp",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 AddUnsignedAttribute(signature, "1.3.6.1.4.1.42921.1.2.1", std::string("\x30\x03\x04\x01x", 5));
             };
         });
     },
     nullptr, kRefused, "its signature carries unsigned data other than a timestamp (1.3.6.1.4.1.42921.1.2.1)"},
    {"RealConpty", [] { return Real("conpty.dll"); }, nullptr, kSigned,
     "made for this file, with SHA256 digests\n"
     "by C=US, ST=Washington, L=Redmond, O=Microsoft Corporation, CN=Microsoft Corporation" +
         unvouched +
         "timestamped 2025-10-09 02:14:00 UTC by C=US, ST=Washington, L=Redmond, O=Microsoft Corporation, "
         "OU=Microsoft America Operations, OU=nShield TSS ESN:A400-05E0-D947, CN=Microsoft Time-Stamp Service (a "
         "name, and so a time, that no root given here vouches for)\n"},
    // Faults no other row covers.
    {"ContentLessSignedData", [] { return AttachDer(Program(), content_less); }, nullptr, kRefused,
     "its signature is not a PKCS#7 SignedData"},
    {"ContentLessToken", [] { return WithTokenRecoded([](std::string *der) { *der = content_less; }); }, nullptr,
     kRefused, "its timestamp is not one RFC 3161 token"},
    {"OneRevocationList",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 PKCS7_add_crl(signature, RevocationList(ThePki().intermediate).get());
             };
         });
     },
     nullptr, kRefused, "its signature carries revocation lists, which its signer did not sign"},
    {"MessageDigestOfTwoValues", SignedWithTwoValues<NID_pkcs9_messageDigest>, nullptr, kRefused,
     "its signature's messageDigest attribute is not the digest of its content"},
    {"ContentTypeOfTwoValues", SignedWithTwoValues<NID_pkcs9_contentType>, nullptr, kRefused,
     "its signature has no contentType attribute, once, of its content's type"},
    {"UnsignedAttributeOnTheTimestampsSigner",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 const Pkcs7 token = Timestamp(ValueOf(signature));
                 PKCS7_add_attribute(sk_PKCS7_SIGNER_INFO_value(token->d.sign->signer_info, 0), NID_pkcs9_signingTime,
                                     V_ASN1_UTCTIME, X509_gmtime_adj(nullptr, 0));
                 AddTimestamp(signature, token.get());
             };
         });
     },
     nullptr, kRefused, "its timestamp carries unsigned attributes, which no one signed"},
    {"IntermediatesNameAnotherKey",
     [] { return With([](Recipe *recipe) { recipe->certificates = {&ThePki().signer, &Impostor()}; }); }, nullptr,
     kRefused,
     "its signature carries a certificate that is not on its signer's chain: \"CN=secstatus test intermediate\""},
    {"SignersIssuerInOtherBytes",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 // The same name to X509_NAME_cmp, in other case and spacing.
                 PKCS7_ISSUER_AND_SERIAL *id =
                     sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->issuer_and_serial;
                 X509_NAME_free(id->issuer);
                 id->issuer = X509_NAME_new();
                 X509_NAME_add_entry_by_txt(id->issuer, "CN", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>("secstatus  TEST intermediate"), -1,
                                            -1, 0);
             };
         });
     },
     nullptr, kRefused, "its signature does not carry the certificate of its signer"},
    {"TokenSignerByKeyIdentifier",
     [] {
         return WithTokenRecoded([](std::string *der) {
             // The signer's issuer and serial number, which no signature
             // covers, as a subjectKeyIdentifier, [0] of SignerIdentifier.
             const Pkcs7 token = Decoded(*der);
             unsigned char *id = nullptr;
             const int length = i2d_PKCS7_ISSUER_AND_SERIAL(
                 sk_PKCS7_SIGNER_INFO_value(token->d.sign->signer_info, 0)->issuer_and_serial, &id);
             const std::unique_ptr<unsigned char, BytesFreer> owned(id);
             *der = Replaced(*der, std::string(reinterpret_cast<char *>(id), length),
                             std::string("\x80\x14", 2) + std::string(20, 'k'));
         });
     },
     nullptr, kRefused, "its timestamp names its signer by a key identifier, not by an issuer and serial number"},
    {"TstInfoBare",
     [] {
         return WithTokenRecoded([](std::string *der) {
             // Its TSTInfo out of its OCTET STRING, as Authenticode's content stands.
             const Pkcs7 token = Decoded(*der);
             const ASN1_OCTET_STRING *tst = token->d.sign->contents->d.other->value.octet_string;
             const std::string bare(reinterpret_cast<const char *>(tst->data), tst->length);
             *der = Replaced(*der, WriteDer(0x04, bare), bare);
         });
     },
     nullptr, kRefused, "its timestamp holds no TSTInfo"},
    {"ContentInAnOctetString",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 CmsForm form;
                 ASSERT_TRUE(ReadCmsForm(*der, kMostCertificates, &form) && form.bare_content);
                 *der = form.der;
             };
         });
     },
     nullptr, kRefused, "its signature's content is not an Authenticode SpcIndirectDataContent of a program"},
    {"TokenCertificatesBeyondTheBound",
     [] {
         return WithTokenRecoded([](std::string *der) {
             for (int i = 0; i < kMostCertificates; i++)
                 *der = WithCarried(*der, AttributeCertificate());
         });
     },
     nullptr, kRefused,
     "its timestamp carries " + std::to_string(kMostCertificates + 1) + " certificates, more than the " +
         std::to_string(kMostCertificates) + " this check takes"},
    {"CertificatesAtTheBound", [] { return SignedUnderTheLongChain(nullptr); }, nullptr, kSigned,
     signed_by + "not timestamped\n"},
    {"CertificatesBeyondTheBound", [] { return SignedUnderTheLongChain(&ThePki().root); }, nullptr, kRefused,
     "its signature carries " + std::to_string(kMostCertificates + 1) + " certificates, more than the " +
         std::to_string(kMostCertificates) + " this check takes"},

    // Windows' rules and the checks that need no root, each at its boundary.
    {"TimestampedCheckedAfterTheCertificateExpired", [] { return With(Timestamped); }, &ThePki().root, kSigned,
     vouched_by + vouched_timestamp + chains + timestamp_chain + "checked at " + Time(ThePki().time) +
         ", the timestamp's time\n",
     after_expiry},
    {"LifetimeSigningWhileCurrent", [] { return TimestampedBy(LifetimeSigner(), ThePki().intermediate); },
     &ThePki().root, kSigned,
     "made for this file, with SHA256 digests\nby CN=secstatus test lifetime signer\n" + vouched_timestamp +
         lifetime_chain + timestamp_chain + "checked at " + Time(now) +
         ", the time of this check, for lifetime signing; the timestamp's chain at " + Time(ThePki().time) +
         ", its time\n"},
    {"LifetimeSigningAfterExpiry", [] { return TimestampedBy(LifetimeSigner(), ThePki().intermediate); },
     &ThePki().root, kRefused,
     "the certificate \"CN=secstatus test lifetime signer\" is for lifetime signing, so its signatures lapse with "
     "it, timestamp or not: at " +
         Time(after_expiry) + ", the time of this check: certificate has expired",
     after_expiry},
    {"LifetimeSigningAfterExpiryWithoutRoots", [] { return TimestampedBy(LifetimeSigner(), ThePki().intermediate); },
     nullptr, kRefused,
     "the certificate \"CN=secstatus test lifetime signer\" is for lifetime signing, so its signatures lapse with "
     "it, timestamp or not: at " +
         Time(after_expiry) + ", the time of this check: certificate has expired",
     after_expiry},
    {"ChainCheckedAtTheTimestampsTime", [] { return TimestampedBy(SignerOfTheShortLived(), ShortLivedIntermediate()); },
     &ThePki().root, kSigned,
     vouched_by + vouched_timestamp +
         "chain: CN=secstatus test signer, O=secstatus\nchain: CN=secstatus test short-lived intermediate\n"
         "chain: CN=secstatus test root\n" +
         timestamp_chain + "checked at " + Time(ThePki().time) + ", the timestamp's time\n",
     after_the_intermediate},
    {"CheckedAtAnEarlierTime", [] { return SignedBy(OldSigner(), OldRoot()); }, &OldRoot(), kSigned,
     "made for this file, with SHA256 digests\nby CN=secstatus test old signer\nnot timestamped\n"
     "chain: CN=secstatus test old signer\nchain: CN=secstatus test old root\nchecked at " +
         Time(ThePki().time - 350 * 86400) + ", the time of this check\n",
     ThePki().time - 350 * 86400},
    {"LifetimeSigningTimestampsChainAtItsTime",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &LifetimeSigner();
             recipe->certificates = {&LifetimeSigner(), &ThePki().intermediate};
             recipe->change = [](PKCS7 *signature) { TimestampedCarrying(signature, ShortLivedAuthority()); };
         });
     },
     &ThePki().root, kSigned,
     "made for this file, with SHA256 digests\nby CN=secstatus test lifetime signer\n" + vouched_timestamp +
         lifetime_chain + timestamp_chain + "checked at " + Time(after_the_intermediate) +
         ", the time of this check, for lifetime signing; the timestamp's chain at " + Time(ThePki().time) +
         ", its time\n",
     after_the_intermediate},
    {"LifetimeSigningChainCheckedNow",
     [] { return TimestampedBy(LifetimeSignerOfTheShortLived(), ShortLivedIntermediate()); }, &ThePki().root, kRefused,
     "the certificate \"CN=secstatus test short-lived intermediate\": certificate has expired", after_the_intermediate},
    {"TimestampAtTheTimeOfTheCheck", [] { return With(Timestamped); }, nullptr, kSigned, signed_by + timestamped,
     ThePki().time},
    {"TimestampASecondAfterTheCheck", [] { return With(Timestamped); }, nullptr, kRefused,
     "its timestamp is from the future: " + Time(ThePki().time) + ", later than the time of this check, " +
         Time(ThePki().time - 1),
     ThePki().time - 1},
    {"SignerAtItsNotAfter", [] { return SignedProgram({}); }, nullptr, kSigned, signed_by + "not timestamped\n",
     TimeOf(X509_get0_notAfter(ThePki().signer.certificate.get()))},
    {"SignerASecondAfterItsNotAfter", [] { return SignedProgram({}); }, nullptr, kRefused,
     "the certificate \"CN=secstatus test signer, O=secstatus\" at " +
         Time(TimeOf(X509_get0_notAfter(ThePki().signer.certificate.get())) + 1) +
         ", the time of this check: certificate has expired",
     TimeOf(X509_get0_notAfter(ThePki().signer.certificate.get())) + 1},
    {"SignerAtItsNotBefore", [] { return SignedProgram({}); }, nullptr, kSigned, signed_by + "not timestamped\n",
     TimeOf(X509_get0_notBefore(ThePki().signer.certificate.get()))},
    {"SignerASecondBeforeItsNotBefore", [] { return SignedProgram({}); }, nullptr, kRefused,
     "the certificate \"CN=secstatus test signer, O=secstatus\" at " +
         Time(TimeOf(X509_get0_notBefore(ThePki().signer.certificate.get())) - 1) +
         ", the time of this check: certificate is not yet valid",
     TimeOf(X509_get0_notBefore(ThePki().signer.certificate.get())) - 1},
    {"SignerExpiredAtTheTimestampsTime", [] { return TimestampedBy(ThePki().expired, ThePki().intermediate); }, nullptr,
     kRefused,
     "the certificate \"CN=secstatus test expired\" at " + Time(ThePki().time) +
         ", the timestamp's time: certificate has expired"},
    {"TimestampAuthorityForCodeSigning",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) { TimestampedCarrying(signature, CodeSigningAuthority()); };
         });
     },
     nullptr, kRefused,
     "its timestamp: the certificate \"CN=secstatus test timestamp\" is not one for time stamping: its purposes are "
     "Code Signing"},
    {"TimestampAuthorityOfNoPurposeWithoutRoots",
     [] { return With([](Recipe *recipe) { recipe->change = TimestampedByPlainAuthority; }); }, nullptr, kRefused,
     "its timestamp: the certificate \"CN=secstatus test timestamp\" is not one for time stamping: it names no "
     "purposes"},
    {"TimestampAuthorityExpiredAtItsTime",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) { TimestampedCarrying(signature, ExpiredAuthority()); };
         });
     },
     nullptr, kRefused,
     "its timestamp: the certificate \"CN=secstatus test timestamp\" at " + Time(ThePki().time) +
         ", the timestamp's time: certificate has expired"},
    {"RootTwinCarriedWithoutRoots", [] { return With(RootTwinCarried); }, nullptr, kSigned,
     signed_by + "not timestamped\n"},
    {"RootTwinCarried", [] { return With(RootTwinCarried); }, &ThePki().root, kRefused,
     "its signature carries the certificate \"CN=secstatus test root\", which is on no chain verified to the roots"},
    {"RootTwinInTheTimestamp", [] { return With(TimestampCarryingRootTwin); }, &ThePki().root, kRefused,
     "its timestamp carries the certificate \"CN=secstatus test root\", which is on no chain verified to the roots"},
    {"RootSelfSignedWithSha1", [] { return SignedBy(Sha1RootsSigner(), Sha1Root()); }, &Sha1Root(), kSigned,
     "made for this file, with SHA256 digests\nby CN=secstatus test SHA-1 root's signer\nnot timestamped\n"
     "chain: CN=secstatus test SHA-1 root's signer\nchain: CN=secstatus test SHA-1 root\nchecked at " +
         Time(now) + ", the time of this check\n"},
    {"EcdsaSignerOnP521", [] { return With(SignedOnP521); }, &ThePki().root, kSigned,
     vouched_by + "not timestamped\n" + chains + "checked at " + Time(now) + ", the time of this check\n"},
    {"EcKeyUnderAnRsaScheme",
     [] {
         return With([](Recipe *recipe) {
             recipe->signer = &P256Signer();
             recipe->certificates = {&P256Signer(), &ThePki().intermediate};
             recipe->change = [](PKCS7 *signature) {
                 // The value ECDSA's, the scheme named RSA's.
                 X509_ALGOR_set0(sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->digest_enc_alg,
                                 OBJ_nid2obj(NID_rsaEncryption), V_ASN1_NULL, nullptr);
             };
         });
     },
     nullptr, kRefused,
     "its signature names a scheme for an RSA key (1.2.840.113549.1.1.1), and the certificate it names, "
     "\"CN=secstatus test signer, O=secstatus\", holds an EC key"},
    {"IntermediatesKeyUnderAnotherName",
     [] {
         static const Issued other =
             IssueWithKey({{"CN", "secstatus test other name"}}, ThePki().root, ThePki().intermediate);
         return With([](Recipe *recipe) { recipe->certificates = {&ThePki().signer, &other}; });
     },
     nullptr, kRefused,
     "its signature carries a certificate that is not on its signer's chain: \"CN=secstatus test other name\""},
    {"OtherDigestListed",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 X509_ALGOR_set_md(sk_X509_ALGOR_value(signature->d.sign->md_algs, 0), EVP_sha512());
             };
         });
     },
     nullptr, kRefused, "its signature lists digests other than its signer's alone"},
    {"ContentTypeOfData",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 // Signed anew, its contentType id-data's.
                 PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
                 PKCS7_add_signed_attribute(info, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data));
                 PKCS7_SIGNER_INFO_sign(info);
             };
         });
     },
     nullptr, kRefused, "its signature has no contentType attribute, once, of its content's type"},
    {"NoDigestListed",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 sk_X509_ALGOR_pop_free(signature->d.sign->md_algs, X509_ALGOR_free);
                 signature->d.sign->md_algs = sk_X509_ALGOR_new_null();
             };
         });
     },
     nullptr, kRefused, "its signature lists no digest, not even its signer's"},
    {"TimestampInAnOctetString",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 // The token's DER as the content of an OCTET STRING.
                 const Pkcs7 token = Timestamp(ValueOf(signature));
                 const std::string der = Encoded(token.get());
                 const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> type(OBJ_txt2obj(kTimestampAttribute, 1));
                 PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
                 info->unauth_attr = sk_X509_ATTRIBUTE_new_null();
                 sk_X509_ATTRIBUTE_push(info->unauth_attr, X509_ATTRIBUTE_create_by_OBJ(
                                                               nullptr, type.get(), V_ASN1_OCTET_STRING,
                                                               reinterpret_cast<const unsigned char *>(der.data()),
                                                               static_cast<int>(der.size())));
             };
         });
     },
     nullptr, kRefused, "its timestamp is not one RFC 3161 token"},
    {"ContentOfACabinet",
     [] {
         return SignedWithContent([](const std::string &content) {
             return Replaced(content, Oid("1.3.6.1.4.1.311.2.1.15"), Oid("1.3.6.1.4.1.311.2.1.25"));
         });
     },
     nullptr, kRefused, "its signature's content is not an Authenticode SpcIndirectDataContent of a program"},
    {"ContentWithAThirdPart",
     [] { return SignedWithContent([](const std::string &content) { return Appended(content, WriteDer(0x05, "")); }); },
     nullptr, kRefused, "its signature's content is not an Authenticode SpcIndirectDataContent of a program"},
    // Bytes beside the parts that CMS's form is made of, which the form
    // would leave out and so no check would see.
    {"EncapsulatedContentWithAThirdPart",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 const std::string content(PartsOf(*der).parts[2].whole);
                 *der = Replaced(*der, content, Appended(content, WriteDer(0x05, "")));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 SignedData"},
    {"ContentBesideAnother",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 Der type, zero;
                 const std::string content(PartsOf(*der).parts[2].whole);
                 ReadDer(PartsOf(*der).parts[2].content, &type);
                 ReadDer(PartsOf(*der).parts[2].content.substr(type.whole.size()), &zero);
                 *der = Replaced(*der, std::string(zero.whole), Appended(std::string(zero.whole), WriteDer(0x05, "")));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 SignedData"},
    {"SomethingAfterTheSignedData",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 const SignedDataParts parts = PartsOf(*der);
                 *der = WriteDer(0x30, std::string(parts.type.whole) +
                                           WriteDer(0xA0, std::string(parts.signed_data.whole) + WriteDer(0x05, "")));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 SignedData"},
    {"ContentInfoWithAThirdPart",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) { *der = Appended(*der, WriteDer(0x05, "")); };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 SignedData"},
    // Signed in DER's order, written in another: the bytes Windows hashes
    // are not those signed.
    {"SignedAttributesWrittenOutOfOrder",
     [] {
         return With([](Recipe *recipe) {
             recipe->change = [](PKCS7 *signature) {
                 STACK_OF(X509_ATTRIBUTE) *attributes =
                     sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->auth_attr;
                 sk_X509_ATTRIBUTE_push(attributes, sk_X509_ATTRIBUTE_shift(attributes));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 structure in DER"},
    // Lengths in BER's longer forms at the SignedData's top, where the form
    // that CMS reads is written in minimal ones.
    {"DigestsInALongForm", [] { return With([](Recipe *recipe) { recipe->recode = DigestsInALongForm; }); }, nullptr,
     kRefused, "its signature is not a PKCS#7 structure in DER"},
    {"SignerInfosLengthAfterAZero",
     [] {
         return With([](Recipe *recipe) {
             recipe->recode = [](std::string *der) {
                 const Der infos = PartsOf(*der).parts.back();
                 const size_t size = infos.content.size();
                 *der =
                     Replaced(*der, std::string(infos.whole),
                              std::string{'\x31', '\x83', '\0', static_cast<char>(size >> 8), static_cast<char>(size)} +
                                  std::string(infos.content));
             };
         });
     },
     nullptr, kRefused, "its signature is not a PKCS#7 structure in DER"},
    {"TokenInBerBeyondTheBound",
     [] {
         return WithTokenRecoded([](std::string *der) {
             for (int i = 0; i < kMostCertificates; i++)
                 *der = WithCarried(*der, AttributeCertificate());
             DigestsInALongForm(der);
         });
     },
     nullptr, kRefused,
     "its timestamp carries " + std::to_string(kMostCertificates + 1) + " certificates, more than the " +
         std::to_string(kMostCertificates) + " this check takes"},
    {"ContentsDigestInfoWithAThirdPart",
     [] {
         return SignedWithContent([](const std::string &content) {
             Der whole, image, digest_info;
             ReadDer(content, &whole);
             ReadDer(whole.content, &image);
             ReadDer(whole.content.substr(image.whole.size()), &digest_info);
             const std::string info(digest_info.whole);
             return Replaced(content, info, Appended(info, WriteDer(0x05, "")));
         });
     },
     nullptr, kRefused, "its signature's content is not an Authenticode SpcIndirectDataContent of a program"},
};

// GoogleTest finds this by the argument's type and prints the title on a failure; otherwise it
// would print the row's raw bytes.
void PrintTo(const Case &row, std::ostream *out)
{
    *out << row.title;
}

class SignatureTest : public testing::TestWithParam<Case> {};

TEST_P(SignatureTest, IsAcceptedOrRefusedByName)
{
    const std::string file = GetParam().program();
    // The fuzz target's seeds are these programs, written by
    // CHECKER_WRITE_CORPUS=checker/tests/corpus/signature checker_test
    // --gtest_filter='Programs/*:Headers/*'.
    WriteSeed(GetParam().title, file);
    Certificates roots(sk_X509_new_null());
    if (GetParam().root) {
        X509_up_ref(GetParam().root->certificate.get());
        sk_X509_push(roots.get(), GetParam().root->certificate.get());
    }
    std::string report, why, der;
    const int status = CheckProgram(file, GetParam().root ? roots.get() : nullptr,
                                    GetParam().checked_at ? GetParam().checked_at : now, &report, &why, &der);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(status == kRefused ? why : report, GetParam().said);
    if (status == kSigned) {
        EXPECT_EQ(der, file.substr(TableOf(file) + 8, der.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignatureTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.title); });

} // namespace
