#include "builder.h"

#include "der.h"

#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Serves both as the type of the SignedData's content and as the signers' contentType attribute,
// which PKCS #7 requires to agree.
const char indirect_data[] = "1.3.6.1.4.1.311.2.1.4";

// Pointers and ints convert to bool here, so a negative result would count as success; that is why
// lengths and X509_sign's result are compared with 0 before they are passed.
void Check(bool done, const char *what)
{
    if (!done)
        throw std::runtime_error(what);
}

// SpcIndirectDataContent for a program whose digest is DIGEST.
std::string IndirectData(const std::string &digest, const EVP_MD *md)
{
    const std::string image = WriteDer(
        0x30, Oid("1.3.6.1.4.1.311.2.1.15") +
                  WriteDer(0x30, std::string("\x03\x01\x00", 3) +
                                     WriteDer(0xA0, WriteDer(0xA2, WriteDer(0x80, std::string("\0<\0<\0<", 6))))));
    char algorithm[80];
    OBJ_obj2txt(algorithm, sizeof algorithm, OBJ_nid2obj(EVP_MD_get_type(md)), 1);
    const std::string digest_info =
        WriteDer(0x30, WriteDer(0x30, Oid(algorithm) + std::string("\x05\x00", 2)) + WriteDer(0x04, digest));
    return WriteDer(0x30, image + digest_info);
}

// What the SignedData's messageDigest covers: its content's value.
std::string SignedContent(PKCS7 *pkcs7)
{
    // The stored string is the whole SEQUENCE, but PKCS #7 digests the content without its tag and
    // length, so ReadDer strips those. The content must already be set on PKCS7.
    const ASN1_STRING *content = pkcs7->d.sign->contents->d.other->value.sequence;
    Der der;
    Check(ReadDer(std::string_view(reinterpret_cast<const char *>(content->data), content->length), &der),
          "read the content");
    return std::string(der.content);
}

// Adds a SignerInfo whose signature covers its signed attributes, not CONTENT directly: CONTENT is
// bound in through the messageDigest attribute computed here. The signer's certificate is not
// added to the SignedData. PKCS7 owns the returned pointer.
PKCS7_SIGNER_INFO *AddSigner(PKCS7 *pkcs7, const Issued &signer, const EVP_MD *md, const char *type,
                             const std::string &content)
{
    PKCS7_SIGNER_INFO *info = PKCS7_add_signature(pkcs7, signer.certificate.get(), signer.key.get(), md);
    Check(info, "add a signer");
    Check(PKCS7_add_signed_attribute(info, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_txt2obj(type, 1)),
          "add the content type");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    Check(EVP_Digest(content.data(), content.size(), digest, &size, md, nullptr), "digest the content");
    ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
    Check(value && ASN1_OCTET_STRING_set(value, digest, size), "make the message digest");
    Check(PKCS7_add_signed_attribute(info, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, value),
          "add the message digest");
    // Must follow both attributes, because the signature is made over their encoding; an attribute
    // added later would break it.
    Check(PKCS7_SIGNER_INFO_sign(info) == 1, "sign the attributes");
    return info;
}

// The callback that gives the timestamp authority its clock. A fixed time makes the tokens agree
// with the Pki's time however long the tests run; returning 1 reports success.
int TheTime(TS_RESP_CTX *, void *, long *seconds, long *microseconds)
{
    *seconds = static_cast<long>(ThePki().time);
    *microseconds = 0;
    return 1;
}

} // namespace

void WriteSeed(const std::string &title, const std::string &bytes)
{
    if (const char *corpus = std::getenv("CHECKER_WRITE_CORPUS")) {
        const std::string seed = std::string(corpus) + "/" + title;
        if (!std::ifstream(seed))
            std::ofstream(seed, std::ios::binary) << bytes;
    }
}

std::string Contents(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Oid(const char *text)
{
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> object(OBJ_txt2obj(text, 1));
    return EncodedBy(i2d_ASN1_OBJECT, object.get());
}

// Writes the low SIZE bytes of VALUE in little-endian order, as PE fields are: 0x8664 with size 2
// is stored as 64 86. The bytes must already exist, as the string is not grown.
void SetWord(std::string *bytes, size_t at, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; i++)
        (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

// Reads four little-endian bytes from the highest down. The cast to unsigned char keeps a byte of
// 0x80 or more from being sign-extended over the bits already gathered.
uint32_t GetWord(const std::string &bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

Issued Issue(const NameParts &name, const Issued *issuer, const std::string &extensions, long from, long until,
             const EVP_MD *md, unsigned bits)
{
    const Key key(EVP_RSA_gen(bits));
    Check(key != nullptr, "make a key");
    return IssueFor(key, name, issuer, extensions, from, until, md);
}

const Key &SharedKey(Shared role)
{
    static const Key signer(EVP_RSA_gen(2048)), ca(EVP_RSA_gen(2048));
    Check(signer && ca, "make a key");
    return role == Shared::kSigner ? signer : ca;
}

Issued IssueFor(const Key &key, const NameParts &name, const Issued *issuer, const std::string &extensions, long from,
                long until, const EVP_MD *md)
{
    static long serial = 1000;
    Issued made;
    EVP_PKEY_up_ref(key.get());
    made.key.reset(key.get());
    made.certificate.reset(X509_new());
    X509 *certificate = made.certificate.get();
    Check(certificate != nullptr, "make a certificate");
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    X509_NAME *subject = X509_get_subject_name(certificate);
    for (const auto &[field, value] : name) {
        const bool joined = field[0] == '+'; // a value of the RDN before
        Check(X509_NAME_add_entry_by_txt(subject, field.c_str() + joined, MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char *>(value.data()),
                                         static_cast<int>(value.size()), -1, joined ? -1 : 0),
              "name a certificate");
    }
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer->certificate.get()) : subject);
    X509_gmtime_adj(X509_getm_notBefore(certificate), from * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), until * 86400);
    X509_set_pubkey(certificate, made.key.get());
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer->certificate.get() : certificate, certificate, nullptr, nullptr, 0);
    for (size_t at = 0; at < extensions.size();) {
        size_t end = extensions.find(';', at);
        end = end == std::string::npos ? extensions.size() : end;
        const std::string extension = extensions.substr(at, end - at);
        const size_t equals = extension.find('=');
        X509_EXTENSION *made_extension = X509V3_EXT_conf(nullptr, &context, extension.substr(0, equals).c_str(),
                                                         extension.substr(equals + 1).c_str());
        Check(made_extension && X509_add_ext(certificate, made_extension, -1), "add an extension");
        X509_EXTENSION_free(made_extension);
        at = end + 1;
    }
    Check(X509_sign(certificate, issuer ? issuer->key.get() : made.key.get(), md) > 0, "sign a certificate");
    return made;
}

const Pki &ThePki()
{
    static const Pki pki = [] {
        const std::string ca = "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign,cRLSign";
        const std::string code = "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;"
                                 "extendedKeyUsage=codeSigning";
        Pki made;
        made.time = std::time(nullptr);
        made.root = Issue({{"CN", "secstatus test root"}}, nullptr, ca);
        made.intermediate = Issue({{"CN", "secstatus test intermediate"}}, &made.root,
                                  "basicConstraints=critical,CA:TRUE,pathlen:0;keyUsage=critical,keyCertSign");
        made.signer = Issue({{"CN", "secstatus test signer"}, {"O", "secstatus"}}, &made.intermediate, code);
        made.authority = Issue({{"CN", "secstatus test timestamp"}}, &made.root,
                               "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;"
                               "extendedKeyUsage=critical,timeStamping");
        made.other_root = Issue({{"CN", "secstatus test other root"}}, nullptr, ca);
        made.other_signer = Issue({{"CN", "secstatus test other signer"}}, &made.other_root, code);
        made.tls_intermediate = Issue({{"CN", "secstatus test TLS intermediate"}}, &made.root,
                                      ca + ";extendedKeyUsage=serverAuth,clientAuth");
        made.tls_signer =
            IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test TLS signer"}}, &made.tls_intermediate, code);
        made.expired = IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test expired"}}, &made.intermediate,
                                code, -400, -300);
        made.sha1_signer = IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test SHA-1 signer"}},
                                    &made.intermediate, code, -1, 2, EVP_sha1());
        made.weak_signer =
            Issue({{"CN", "secstatus test weak signer"}}, &made.intermediate, code, -1, 2, EVP_sha256(), 1024);
        made.bare_intermediate =
            Issue({{"CN", "secstatus test bare intermediate"}}, &made.root, "keyUsage=critical,keyCertSign");
        made.bare_signer =
            IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test bare signer"}}, &made.bare_intermediate, code);
        return made;
    }();
    return pki;
}

std::string Program(unsigned magic, char filler)
{
    std::string program(0x400, '\0');
    program[0] = 'M', program[1] = 'Z';
    SetWord(&program, 0x3C, 0x40);
    program.replace(0x40, 4, std::string("PE\0\0", 4));
    SetWord(&program, 0x44, 0x8664, 2);
    SetWord(&program, 0x46, 1, 2);    // sections
    SetWord(&program, 0x54, 240, 2);  // the optional header's size
    SetWord(&program, 0x56, 0x22, 2); // executable, large addresses
    SetWord(&program, kOptionalAt, magic, 2);
    SetWord(&program, kOptionalAt + 16, 0x1000); // the entry point
    SetWord(&program, kOptionalAt + 32, 0x1000); // section alignment
    SetWord(&program, kOptionalAt + 36, 0x200);  // file alignment
    SetWord(&program, kOptionalAt + 56, 0x2000); // the image's size
    SetWord(&program, kOptionalAt + 60, 0x200);  // the headers' size
    SetWord(&program, kOptionalAt + 64, 0x1234); // CheckSum, which the digest leaves out
    SetWord(&program, kOptionalAt + 68, 3, 2);   // a console program
    SetWord(&program, kOptionalAt + 108, 16);    // directories
    const size_t section = kOptionalAt + 240;
    program.replace(section, 5, ".text");
    SetWord(&program, section + 8, 0x100);
    SetWord(&program, section + 12, 0x1000);
    SetWord(&program, section + 16, 0x200);
    SetWord(&program, section + 20, 0x200);
    SetWord(&program, section + 36, 0x60000020);
    program.replace(0x200, 0x200, std::string(0x200, filler));
    return program;
}

// Joins the parts around the CheckSum's 4 bytes and the table entry's 8, ending at the certificate
// table if there is one. An unsigned Program() of 1024 bytes gives 152 + 76 + 784 = 1012 bytes to
// digest.
std::string Digest(const std::string &program, const EVP_MD *md)
{
    const uint32_t table = GetWord(program, kDirectoryAt);
    const std::string covered = program.substr(0, kChecksumAt) +
                                program.substr(kChecksumAt + 4, kDirectoryAt - kChecksumAt - 4) +
                                program.substr(kDirectoryAt + 8, (table ? table : program.size()) - kDirectoryAt - 8);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    Check(EVP_Digest(covered.data(), covered.size(), digest, &size, md, nullptr), "digest the program");
    return std::string(reinterpret_cast<char *>(digest), size);
}

Pkcs7 Sign(const std::string &program, const Recipe &recipe)
{
    Pkcs7 signature(PKCS7_new());
    Check(signature && PKCS7_set_type(signature.get(), NID_pkcs7_signed), "make a SignedData");
    PKCS7 *content = PKCS7_new();
    const std::string indirect = IndirectData(Digest(program, recipe.md), recipe.md);
    ASN1_STRING *sequence = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
    Check(content && sequence && ASN1_STRING_set(sequence, indirect.data(), static_cast<int>(indirect.size())),
          "make the content");
    content->type = OBJ_txt2obj(indirect_data, 1);
    content->d.other = ASN1_TYPE_new();
    ASN1_TYPE_set(content->d.other, V_ASN1_SEQUENCE, sequence);
    Check(PKCS7_set_content(signature.get(), content), "set the content");
    for (const Issued *certificate : recipe.certificates)
        Check(PKCS7_add_certificate(signature.get(), certificate->certificate.get()), "add a certificate");
    AddSigner(signature.get(), *recipe.signer, recipe.signer_md ? recipe.signer_md : recipe.md, indirect_data,
              SignedContent(signature.get()));
    if (recipe.timestamp) {
        const Pkcs7 token = Timestamp(ValueOf(signature.get()));
        std::string der = Encoded(token.get());
        if (recipe.token_recode)
            recipe.token_recode(&der);
        AddUnsignedAttribute(signature.get(), kTimestampAttribute, der);
    }
    if (recipe.change)
        recipe.change(signature.get());
    return signature;
}

// Signs the same content as the first signer, with SHA-256 whatever the recipe's md was. SIGNER's
// certificate has to be among the recipe's certificates if the SignedData is to hold it.
void AddSecondSigner(PKCS7 *signature, const Issued &signer)
{
    AddSigner(signature, signer, EVP_sha256(), indirect_data, SignedContent(signature));
}

std::string TimestampRequest(std::string_view value, const EVP_MD *md, long nonce)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    Check(EVP_Digest(value.data(), value.size(), digest, &size, md, nullptr), "digest the signature");
    const std::unique_ptr<TS_REQ, Freer<TS_REQ_free>> request(TS_REQ_new());
    const std::unique_ptr<TS_MSG_IMPRINT, Freer<TS_MSG_IMPRINT_free>> imprint(TS_MSG_IMPRINT_new());
    const std::unique_ptr<X509_ALGOR, Freer<X509_ALGOR_free>> algorithm(X509_ALGOR_new());
    const std::unique_ptr<ASN1_INTEGER, Freer<ASN1_INTEGER_free>> number(ASN1_INTEGER_new());
    Check(request && imprint && algorithm && number && ASN1_INTEGER_set(number.get(), nonce),
          "make a timestamp request");
    X509_ALGOR_set_md(algorithm.get(), md);
    Check(TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) &&
              TS_MSG_IMPRINT_set_msg(imprint.get(), digest, size) && TS_REQ_set_version(request.get(), 1) &&
              TS_REQ_set_msg_imprint(request.get(), imprint.get()) && TS_REQ_set_cert_req(request.get(), 1) &&
              (nonce == 0 || TS_REQ_set_nonce(request.get(), number.get())),
          "make a timestamp request");
    return EncodedBy(i2d_TS_REQ, request.get());
}

std::string TimestampReply(const std::string &request, const EVP_MD *md)
{
    const std::unique_ptr<BIO, Freer<BIO_free>> asked(
        BIO_new_mem_buf(request.data(), static_cast<int>(request.size())));
    const std::unique_ptr<TS_RESP_CTX, Freer<TS_RESP_CTX_free>> context(TS_RESP_CTX_new());
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> policy(OBJ_txt2obj("1.3.6.1.4.1.57264.1", 1));
    Check(asked && context && TS_RESP_CTX_set_signer_cert(context.get(), ThePki().authority.certificate.get()) &&
              TS_RESP_CTX_set_signer_key(context.get(), ThePki().authority.key.get()) &&
              TS_RESP_CTX_set_signer_digest(context.get(), EVP_sha256()) &&
              TS_RESP_CTX_set_def_policy(context.get(), policy.get()) && TS_RESP_CTX_add_md(context.get(), md),
          "make the timestamp authority");
    TS_RESP_CTX_set_time_cb(context.get(), TheTime, nullptr);
    const std::unique_ptr<TS_RESP, Freer<TS_RESP_free>> response(TS_RESP_create_response(context.get(), asked.get()));
    Check(response != nullptr, "make a timestamp reply");
    return EncodedBy(i2d_TS_RESP, response.get());
}

Pkcs7 Timestamp(std::string_view value, const EVP_MD *md)
{
    const std::string reply = TimestampReply(TimestampRequest(value, md), md);
    const unsigned char *at = reinterpret_cast<const unsigned char *>(reply.data());
    const std::unique_ptr<TS_RESP, Freer<TS_RESP_free>> response(
        d2i_TS_RESP(nullptr, &at, static_cast<long>(reply.size())));
    Check(response && ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get()))) == 0,
          "make a timestamp");
    return Pkcs7(PKCS7_dup(TS_RESP_get_token(response.get())));
}

std::string WithAttributeCertificate(std::string_view reply)
{
    // TimeStampResp ::= SEQUENCE { status, timeStampToken }
    Der response, status, token;
    Check(ReadDer(reply, &response) && ReadDer(response.content, &status) &&
              ReadDer(response.content.substr(status.whole.size()), &token),
          "read the timestamp reply");
    return WriteDer(0x30, std::string(status.whole) + WithCarried(token.whole, AttributeCertificate()));
}

std::string_view ValueOf(PKCS7 *signature)
{
    const ASN1_OCTET_STRING *value = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0)->enc_digest;
    return std::string_view(reinterpret_cast<char *>(value->data), value->length);
}

// Adds to the first signer. DER is a whole SEQUENCE, header included. Unsigned attributes lie
// outside what the signer signed, so adding one leaves the signature valid.
void AddUnsignedAttribute(PKCS7 *signature, const char *oid, const std::string &der)
{
    PKCS7_SIGNER_INFO *info = sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> type(OBJ_txt2obj(oid, 1));
    X509_ATTRIBUTE *attribute =
        X509_ATTRIBUTE_create_by_OBJ(nullptr, type.get(), V_ASN1_SEQUENCE,
                                     reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
    // Pushed as it is: X509at_add1_attr refuses a second of a type.
    if (!info->unauth_attr)
        info->unauth_attr = sk_X509_ATTRIBUTE_new_null();
    Check(attribute && info->unauth_attr && sk_X509_ATTRIBUTE_push(info->unauth_attr, attribute),
          "add an unsigned attribute");
}

void AddTimestamp(PKCS7 *signature, PKCS7 *token)
{
    AddUnsignedAttribute(signature, kTimestampAttribute, Encoded(token));
}

std::string Encoded(PKCS7 *pkcs7)
{
    return EncodedBy(i2d_PKCS7, pkcs7);
}

// The outer % 8 gives no padding when the DER is already aligned: 1021 bytes get 3, 1024 get none,
// and EXTRA comes on top of either.
std::string AttachDer(std::string program, const std::string &der, size_t extra, char padding)
{
    const std::string certificate = der + std::string((8 - der.size() % 8) % 8 + extra, padding);
    std::string header(8, '\0');
    SetWord(&header, 0, static_cast<uint32_t>(8 + certificate.size()));
    SetWord(&header, 4, 0x0200, 2);
    SetWord(&header, 6, 2, 2);
    // Taken before anything is appended, so the program's old size becomes the table's offset. The
    // length here, like the one in the header, counts the 8 header bytes.
    SetWord(&program, kDirectoryAt, static_cast<uint32_t>(program.size()));
    SetWord(&program, kDirectoryAt + 4, static_cast<uint32_t>(8 + certificate.size()));
    return program + header + certificate;
}

namespace {

// DER with ELEMENT, wherever it stands, written by WRITE from its tag and
// its content (rewritten too), each length around it mended.
std::string Rewritten(std::string_view der, const std::string &element,
                      const std::function<std::string(unsigned char, const std::string &)> &write)
{
    std::string out;
    for (Der part; !der.empty(); der.remove_prefix(part.whole.size())) {
        Check(ReadDer(der, &part), "read DER");
        const std::string content =
            part.tag & 0x20 ? Rewritten(part.content, element, write) : std::string(part.content);
        out += part.whole == element ? write(part.tag, content) : WriteDer(part.tag, content);
    }
    return out;
}

} // namespace

std::string Lengthened(std::string_view der, const std::string &element)
{
    return Rewritten(der, element, [](unsigned char tag, const std::string &content) {
        Check(content.size() < 0x80, "lengthen a short element");
        return std::string{static_cast<char>(tag), '\x81', static_cast<char>(content.size())} + content;
    });
}

std::string Replaced(std::string_view der, const std::string &element, const std::string &replacement)
{
    return Rewritten(der, element, [&](unsigned char, const std::string &) { return replacement; });
}

// Each hook acts at its own stage, and later stages build on what it left.
std::string SignedProgram(const Recipe &recipe)
{
    std::string program = Program();
    if (recipe.prepare)
        recipe.prepare(&program);
    // With signed_filler the signature is made for another program than the one it is attached to,
    // so the digests disagree; prepare then touches just the attached one.
    const Pkcs7 signature = Sign(recipe.signed_filler ? Program(0x20B, recipe.signed_filler) : program, recipe);
    std::string der = Encoded(signature.get());
    // Before AttachDer, so that the padding and lengths fit the changed DER. The patch below comes
    // after, and nothing is recomputed for it.
    if (recipe.recode)
        recipe.recode(&der);
    std::string file = AttachDer(program, der, recipe.extra_padding, recipe.padding);
    if (recipe.patch)
        recipe.patch(&file);
    return file;
}

std::string WithCarried(std::string_view content_info, const std::string &element)
{
    Der info, oid, zero, data;
    Check(ReadDer(content_info, &info) && ReadDer(info.content, &oid) &&
              ReadDer(info.content.substr(oid.whole.size()), &zero) && ReadDer(zero.content, &data),
          "read a SignedData");
    std::string parts;
    bool carried = false;
    size_t at = 0;
    for (std::string_view rest = data.content; !rest.empty(); at++) {
        Der part;
        Check(ReadDer(rest, &part), "read a SignedData");
        rest.remove_prefix(part.whole.size());
        // After version, digestAlgorithms and encapContentInfo, [0] holds them.
        if (at == 3 && part.tag != 0xA0)
            parts += WriteDer(0xA0, element);
        parts +=
            part.tag == 0xA0 && at == 3 ? WriteDer(0xA0, std::string(part.content) + element) : std::string(part.whole);
        carried = carried || at == 3;
    }
    Check(carried, "carry a certificate");
    return WriteDer(0x30, std::string(oid.whole) + WriteDer(0xA0, WriteDer(0x30, parts)));
}

std::string AttributeCertificate(size_t size)
{
    const std::string algorithm = WriteDer(0x30, Oid("1.2.840.113549.1.1.11") + std::string("\x05\x00", 2));
    const std::string info = WriteDer(0x30, std::string("\x02\x01\x00", 3) + algorithm);
    std::string made;
    // The signature's length set again by what the whole misses.
    for (size_t value = 64;; value += size - made.size()) {
        made = WriteDer(0xA1, info + algorithm + WriteDer(0x03, std::string("\x00", 1) + std::string(value, 'S')));
        if (size == 0 || made.size() == size)
            return made;
    }
}

std::string CounterSignature(PKCS7 *signature, const Issued &signer)
{
    const Pkcs7 holder(PKCS7_new());
    Check(holder && PKCS7_set_type(holder.get(), NID_pkcs7_signed), "make a SignedData");
    PKCS7_SIGNER_INFO *info =
        AddSigner(holder.get(), signer, EVP_sha256(), "1.2.840.113549.1.7.1", std::string(ValueOf(signature)));
    return EncodedBy(i2d_PKCS7_SIGNER_INFO, info);
}

Issued IssueWithKey(const NameParts &name, const Issued &issuer, const Issued &key_of)
{
    return IssueFor(key_of.key, name, &issuer, "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign");
}

Crl RevocationList(const Issued &issuer)
{
    Crl crl(X509_CRL_new());
    const std::unique_ptr<ASN1_TIME, Freer<ASN1_TIME_free>> now(X509_gmtime_adj(nullptr, 0));
    Check(crl && now && X509_CRL_set_version(crl.get(), 1) &&
              X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer.certificate.get())) &&
              X509_CRL_set1_lastUpdate(crl.get(), now.get()) &&
              X509_CRL_sign(crl.get(), issuer.key.get(), EVP_sha256()) > 0,
          "make a revocation list");
    return crl;
}

Issued EcSigner(const char *curve)
{
    Issued made;
    made.key.reset(EVP_EC_gen(curve));
    made.certificate.reset(X509_dup(ThePki().signer.certificate.get()));
    Check(made.key && made.certificate && X509_set_pubkey(made.certificate.get(), made.key.get()) &&
              X509_sign(made.certificate.get(), ThePki().intermediate.key.get(), EVP_sha256()) > 0,
          "make an EC signer");
    return made;
}
