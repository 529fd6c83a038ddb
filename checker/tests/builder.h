// The tests' own maker of keys, certificates, programs and their
// Authenticode signatures, with OpenSSL's API, so that each hostile
// signature is made at test time from keys made then.
#ifndef CHECKER_TESTS_BUILDER_H
#define CHECKER_TESTS_BUILDER_H

#include "authenticode.h"
#include "openssl.h"

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using NameParts = std::vector<std::pair<std::string, std::string>>; // field, UTF-8 value

struct Issued {
    Key key;
    Certificate certificate;
};

// A certificate for a fresh RSA key, named NAME, issued by ISSUER (itself
// when null), with the extensions of the ";"-separated list EXTENSIONS,
// valid from FROM to UNTIL days from now, signed with MD, the key of BITS.
Issued Issue(const NameParts &name, const Issued *issuer, const std::string &extensions, long from = -1, long until = 2,
             const EVP_MD *md = EVP_sha256(), unsigned bits = 2048);
// The same for KEY, which it shares.
Issued IssueFor(const Key &key, const NameParts &name, const Issued *issuer, const std::string &extensions,
                long from = -1, long until = 2, const EVP_MD *md = EVP_sha256());
// The RSA keys, each made once, that the certificates of a role share
// where each case carries one of them alone and is about what that
// certificate says, not whose key it is: the signers' and the CAs'.
enum class Shared { kSigner, kCa };
const Key &SharedKey(Shared role);

// Every key and certificate the tests use, made once.
struct Pki {
    Issued root, intermediate, signer, authority;
    Issued other_root, other_signer;       // another CA's
    Issued tls_intermediate, tls_signer;   // an issuing CA for TLS alone
    Issued expired;                        // the signer's CA's, long expired
    Issued sha1_signer;                    // the signer's CA's, its certificate signed with SHA-1
    Issued weak_signer;                    // the signer's CA's, with a 1024-bit key
    Issued bare_intermediate, bare_signer; // an issuing CA with keyCertSign but no basicConstraints
    std::time_t time;                      // every timestamp's
};
const Pki &ThePki();

// A minimal 64-bit program (PE32+: the headers and one section of code),
// MAGIC 0x10B making it a 32-bit one.
std::string Program(unsigned magic = 0x20B, char filler = 'A');

// The offsets of the program's optional header, its CheckSum and its
// certificate table entry.
enum : size_t { kOptionalAt = 0x40 + 24, kChecksumAt = kOptionalAt + 64, kDirectoryAt = kOptionalAt + 144 };

struct Recipe {
    const Issued *signer = &ThePki().signer;
    std::vector<const Issued *> certificates = {&ThePki().signer, &ThePki().intermediate};
    const EVP_MD *md = EVP_sha256(); // the file's digest, and the signer's unless signer_md
    const EVP_MD *signer_md = nullptr;
    bool timestamp = false;
    char signed_filler = 0;   // the code of the program signed, when another
    size_t extra_padding = 0; // bytes after the signature, past its 8-byte alignment
    char padding = 0;
    // Changes to the SignedData before it is encoded, and to the program's
    // bytes after the signature is attached.
    std::function<void(PKCS7 *)> change;
    std::function<void(std::string *)> patch;
    // Changes to the program before it is signed, and to the SignedData's DER.
    std::function<void(std::string *)> prepare;
    std::function<void(std::string *)> recode;
    // A change to the timestamp's DER, when timestamp, before it is added.
    std::function<void(std::string *)> token_recode;
};

// The Authenticode digest of PROGRAM, from the layout Program() makes.
std::string Digest(const std::string &program, const EVP_MD *md);
// PROGRAM's SignedData as RECIPE says, unencoded.
Pkcs7 Sign(const std::string &program, const Recipe &recipe);
// An RFC 3161 token by the timestamp authority of the digest of VALUE.
Pkcs7 Timestamp(std::string_view value, const EVP_MD *md = EVP_sha256());
// An RFC 3161 request for the digest by MD of VALUE, asking for the
// authority's certificate, with NONCE unless it is 0.
std::string TimestampRequest(std::string_view value, const EVP_MD *md = EVP_sha256(), long nonce = 0);
// The timestamp authority's reply to REQUEST, as a server sends it: a
// token for an imprint by MD, a rejection for any other.
std::string TimestampReply(const std::string &request, const EVP_MD *md = EVP_sha256());
// REPLY, a TimeStampResp, with AttributeCertificate() last among its
// token's certificates, as Microsoft's servers send one; the token's
// signature, over its signed attributes alone, still holds.
std::string WithAttributeCertificate(std::string_view reply);
// The value of SIGNATURE's first SignerInfo, which a timestamp is of.
std::string_view ValueOf(PKCS7 *signature);
// TOKEN as the one unsigned attribute of SIGNATURE's signer.
void AddTimestamp(PKCS7 *signature, PKCS7 *token);
void AddUnsignedAttribute(PKCS7 *signature, const char *oid, const std::string &der);
// PROGRAM with the signature DER in its certificate table, padded to 8
// bytes and EXTRA more with PADDING.
std::string AttachDer(std::string program, const std::string &der, size_t extra = 0, char padding = 0);
// DER with ELEMENT, wherever it stands, given a length in a needless long
// form (BER, not DER), each length around it mended.
std::string Lengthened(std::string_view der, const std::string &element);
// DER with ELEMENT, wherever it stands, replaced by REPLACEMENT.
std::string Replaced(std::string_view der, const std::string &element, const std::string &replacement);
// A second SignerInfo, by SIGNER, beside the first.
void AddSecondSigner(PKCS7 *signature, const Issued &signer);
void SetWord(std::string *bytes, size_t at, uint32_t value, size_t size = 4);
// BYTES as the fuzz seed TITLE in the folder CHECKER_WRITE_CORPUS names,
// if it is set and the seed is not there yet: the keys are new each run,
// so a seed written again would change with no change of its row.
void WriteSeed(const std::string &title, const std::string &bytes);
// The whole of the file PATH, empty when it cannot be read.
std::string Contents(const std::string &path);
// OBJECT's DER by ENCODE, OpenSSL's i2d_ of its type.
template <class T, class Object> std::string EncodedBy(int (*encode)(const T *, unsigned char **), Object *object)
{
    unsigned char *der = nullptr;
    const int length = encode(object, &der);
    if (length <= 0)
        throw std::runtime_error("encode DER");
    const std::string encoded(reinterpret_cast<char *>(der), length);
    OPENSSL_free(der);
    return encoded;
}
// An OID's DER from its dotted text.
std::string Oid(const char *text);
uint32_t GetWord(const std::string &bytes, size_t at);
// The whole: Program(), signed as RECIPE says.
std::string SignedProgram(const Recipe &recipe);
std::string Encoded(PKCS7 *pkcs7);
// CONTENT_INFO, a SignedData's DER, with ELEMENT (a CertificateChoices)
// last among its certificates.
std::string WithCarried(std::string_view content_info, const std::string &element);
// A version-1 attribute certificate, [1] of CertificateChoices, as
// Microsoft's timestamp servers carry one: of their form, its content junk;
// SIZE bytes in all when given.
std::string AttributeCertificate(size_t size = 0);
// A legacy Authenticode timestamp: SIGNER's SignerInfo, DER, over the
// value of SIGNATURE's signer.
std::string CounterSignature(PKCS7 *signature, const Issued &signer);
// A CA's certificate named NAME, issued by ISSUER, for KEY_OF's key.
Issued IssueWithKey(const NameParts &name, const Issued &issuer, const Issued &key_of);
using Crl = std::unique_ptr<X509_CRL, Freer<X509_CRL_free>>;
// An empty revocation list by ISSUER.
Crl RevocationList(const Issued &issuer);

// A certificate like the signer's, by the intermediate, for an EC key on
// CURVE.
Issued EcSigner(const char *curve);

#endif
