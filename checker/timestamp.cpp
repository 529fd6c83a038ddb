// release-check imprint PROGRAM
// release-check timestamp [--server TEXT] REQUEST REPLY PROGRAM OUT
//
// imprint prints the SHA-256 digest, in hex, of the value of the signature
// of PROGRAM, a signed 64-bit program: what `openssl ts -query -digest`
// asks a timestamp server to stamp. timestamp reads REPLY, the server's
// answer to REQUEST, that query, and writes OUT: PROGRAM with the reply's
// token as its signature's one unsigned attribute, the certificate table
// and the CheckSum made anew. It takes every token that CMS reads, whatever
// its certificate set holds; whether the token is the authority's, and
// trusted, is for `release-check signature` to say of OUT. --server names
// the server in messages ("the timestamp server" by default).
//
// Standard output: imprint, the digest and a line end; timestamp, nothing.
// Status: 0 done, 1 refused (one line on standard error: what the server
// answered, or what is wrong with a file), 2 called wrongly.
#include "timestamp.h"

#include "authenticode.h"
#include "der.h"
#include "fail.h"
#include "file.h"
#include "pe.h"
#include "show.h"

#include <openssl/objects.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

std::string_view View(const ASN1_STRING *string)
{
    return std::string_view(reinterpret_cast<const char *>(ASN1_STRING_get0_data(string)), ASN1_STRING_length(string));
}

// What a server that did not grant a request answered: its status, the
// reasons it names (RFC 3161's PKIFailureInfo) and its own words.
std::string Refusal(const TS_STATUS_INFO *info)
{
    static const char *const statuses[] = {"granted", "grantedWithMods",   "rejection",
                                           "waiting", "revocationWarning", "revocationNotification"};
    static const std::pair<int, const char *> failures[] = {{0, "badAlg"},
                                                            {2, "badRequest"},
                                                            {5, "badDataFormat"},
                                                            {14, "timeNotAvailable"},
                                                            {15, "unacceptedPolicy"},
                                                            {16, "unacceptedExtension"},
                                                            {17, "addInfoNotAvailable"},
                                                            {25, "systemFailure"}};
    const long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(info));
    std::string said = status >= 0 && status < 6 ? statuses[status] : "status " + std::to_string(status);
    // Each of the first 32 bits by its name or number; any later one, of
    // which a reply may hold millions, in a word.
    if (const ASN1_BIT_STRING *bits = TS_STATUS_INFO_get0_failure_info(info)) {
        bool later = false;
        for (int bit = 0; bit < 8 * ASN1_STRING_length(bits); bit++) {
            if (!ASN1_BIT_STRING_get_bit(bits, bit))
                continue;
            if (bit >= 32) {
                later = true;
                continue;
            }
            std::string name = "failure bit " + std::to_string(bit);
            for (const auto &[known, word] : failures)
                name = known == bit ? word : name;
            said += ", " + name;
        }
        said += later ? ", failure bits past 31" : "";
    }
    const STACK_OF(ASN1_UTF8STRING) *text = TS_STATUS_INFO_get0_text(info);
    for (int i = 0; i < sk_ASN1_UTF8STRING_num(text); i++)
        said += std::string(i == 0 ? ": " : "; ") + "\"" + ShowText(View(sk_ASN1_UTF8STRING_value(text, i))) + "\"";
    return said;
}

// PROGRAM's signature: a SignedData of one signer, in a certificate table
// that ReadPe takes.
bool OpenSignature(std::string_view program, PeFile *pe, Pkcs7 *signature, std::string *why)
{
    if (!ReadPe(program, pe, why))
        return false;
    if (pe->table_size == 0)
        return Fail(why, "it is not signed");
    const unsigned char *at = reinterpret_cast<const unsigned char *>(pe->signature.data());
    signature->reset(d2i_PKCS7(nullptr, &at, static_cast<long>(pe->signature.size())));
    if (!*signature || !PKCS7_type_is_signed(signature->get()) || !(*signature)->d.sign ||
        sk_PKCS7_SIGNER_INFO_num((*signature)->d.sign->signer_info) != 1)
        return Fail(why, "its signature is not a PKCS#7 SignedData of one signer");
    return true;
}

PKCS7_SIGNER_INFO *SignerOf(PKCS7 *signature)
{
    return sk_PKCS7_SIGNER_INFO_value(signature->d.sign->signer_info, 0);
}

std::string Sha256(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr))
        return "";
    return std::string(reinterpret_cast<char *>(digest), size);
}

bool SameImprint(TS_MSG_IMPRINT *one, TS_MSG_IMPRINT *other)
{
    return OBJ_cmp(TS_MSG_IMPRINT_get_algo(one)->algorithm, TS_MSG_IMPRINT_get_algo(other)->algorithm) == 0 &&
           ASN1_STRING_cmp(TS_MSG_IMPRINT_get_msg(one), TS_MSG_IMPRINT_get_msg(other)) == 0;
}

// The file at PATH, of at most BOUND bytes, into *bytes; a refusal on
// standard error otherwise.
bool ReadInput(const char *path, uint64_t bound, std::string *bytes)
{
    bool over = false;
    std::string why;
    if (!ReadBounded(path, bound, bytes, &over, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    if (over)
        std::fprintf(stderr, "%s is over %llu bytes\n", ShowText(path).c_str(), static_cast<unsigned long long>(bound));
    return !over;
}

} // namespace

bool ReadReply(std::string_view reply, std::string *token, TstInfo *tst, std::string *why)
{
    // TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken OPTIONAL }
    Der response, status;
    if (!ReadDer(reply, &response) || response.tag != 0x30 || response.whole.size() != reply.size() ||
        !ReadDer(response.content, &status) || status.tag != 0x30)
        return Fail(why, "sent a reply that is not an RFC 3161 TimeStampResp");
    const unsigned char *at = reinterpret_cast<const unsigned char *>(status.whole.data());
    const std::unique_ptr<TS_STATUS_INFO, Freer<TS_STATUS_INFO_free>> info(
        d2i_TS_STATUS_INFO(nullptr, &at, static_cast<long>(status.whole.size())));
    if (!info || at != reinterpret_cast<const unsigned char *>(status.whole.data() + status.whole.size()))
        return Fail(why, "sent a reply that is not an RFC 3161 TimeStampResp");
    const long granted = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(info.get()));
    if (granted != 0 && granted != 1)
        return Fail(why, "did not grant the request: " + Refusal(info.get()));
    const std::string_view rest = response.content.substr(status.whole.size());
    if (rest.empty())
        return Fail(why, "granted the request but sent no token");
    Der element;
    if (!ReadDer(rest, &element) || element.whole.size() != rest.size())
        return Fail(why, "sent a reply that is not an RFC 3161 TimeStampResp");
    at = reinterpret_cast<const unsigned char *>(element.whole.data());
    const Cms cms(d2i_CMS_ContentInfo(nullptr, &at, static_cast<long>(element.whole.size())));
    if (!cms || at != reinterpret_cast<const unsigned char *>(element.whole.data() + element.whole.size()) ||
        OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return Fail(why, "sent a token that is not a CMS SignedData");
    ASN1_OCTET_STRING **inner = CMS_get0_content(cms.get());
    if (OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_id_smime_ct_TSTInfo || !inner || !*inner)
        return Fail(why, "sent a token that holds no TSTInfo");
    at = ASN1_STRING_get0_data(*inner);
    tst->reset(d2i_TS_TST_INFO(nullptr, &at, ASN1_STRING_length(*inner)));
    if (!*tst || at != ASN1_STRING_get0_data(*inner) + ASN1_STRING_length(*inner))
        return Fail(why, "sent a token that holds no TSTInfo");
    *token = std::string(element.whole);
    return true;
}

bool SignatureImprint(std::string_view file, std::string *imprint, std::string *why)
{
    PeFile pe;
    Pkcs7 signature;
    if (!OpenSignature(file, &pe, &signature, why))
        return false;
    *imprint = Sha256(View(SignerOf(signature.get())->enc_digest));
    return true;
}

bool AttachReply(std::string_view file, std::string_view request, std::string_view reply, const std::string &server,
                 std::string *out, std::string *why)
{
    PeFile pe;
    Pkcs7 signature;
    if (!OpenSignature(file, &pe, &signature, why))
        return Fail(why, "the signed program: " + *why);
    PKCS7_SIGNER_INFO *info = SignerOf(signature.get());
    const unsigned char *at = reinterpret_cast<const unsigned char *>(request.data());
    const std::unique_ptr<TS_REQ, Freer<TS_REQ_free>> asked(
        d2i_TS_REQ(nullptr, &at, static_cast<long>(request.size())));
    if (!asked || at != reinterpret_cast<const unsigned char *>(request.data() + request.size()))
        return Fail(why, "the request is not an RFC 3161 TimeStampReq");
    TS_MSG_IMPRINT *wanted = TS_REQ_get_msg_imprint(asked.get());
    if (OBJ_obj2nid(TS_MSG_IMPRINT_get_algo(wanted)->algorithm) != NID_sha256 ||
        View(TS_MSG_IMPRINT_get_msg(wanted)) != Sha256(View(info->enc_digest)))
        return Fail(why, "the request is not for the SHA-256 digest of the program's signature");
    std::string token;
    TstInfo tst;
    if (!ReadReply(reply, &token, &tst, why))
        return Fail(why, server + " " + *why);
    if (!SameImprint(TS_TST_INFO_get_msg_imprint(tst.get()), wanted))
        return Fail(why, server + " sent a token that stamps another imprint than the request's");
    const ASN1_INTEGER *nonce = TS_REQ_get_nonce(asked.get());
    const ASN1_INTEGER *echoed = TS_TST_INFO_get_nonce(tst.get());
    if (nonce && (!echoed || ASN1_INTEGER_cmp(nonce, echoed) != 0))
        return Fail(why, server + " sent a token whose nonce is not the request's");
    if (X509at_get_attr_count(info->unauth_attr) > 0)
        return Fail(why, "the signed program: its signature carries unsigned attributes already");
    const std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>> type(OBJ_txt2obj(kTimestampAttribute, 1));
    const std::unique_ptr<X509_ATTRIBUTE, Freer<X509_ATTRIBUTE_free>> attribute(X509_ATTRIBUTE_create_by_OBJ(
        nullptr, type.get(), V_ASN1_SEQUENCE, reinterpret_cast<const unsigned char *>(token.data()),
        static_cast<int>(token.size())));
    unsigned char *der = nullptr;
    const int length =
        attribute && X509at_add1_attr(&info->unauth_attr, attribute.get()) ? i2d_PKCS7(signature.get(), &der) : 0;
    const std::unique_ptr<unsigned char, BytesFreer> owned(der);
    if (length <= 0)
        return Fail(why, "cannot encode the signature with its token");
    *out = WithSignature(file, pe, std::string_view(reinterpret_cast<char *>(der), length));
    return true;
}

int ImprintCommand(int argc, char **argv)
{
    if (argc != 1) {
        std::fputs("usage: release-check imprint PROGRAM\n", stderr);
        return 2;
    }
    std::string file, imprint, why;
    if (!ReadInput(argv[0], kProgramBound, &file))
        return 1;
    if (!SignatureImprint(file, &imprint, &why)) {
        std::fprintf(stderr, "%s: %s\n", ShowText(argv[0]).c_str(), why.c_str());
        return 1;
    }
    for (const unsigned char byte : imprint)
        std::printf("%02x", byte);
    std::putchar('\n');
    return 0;
}

int TimestampCommand(int argc, char **argv)
{
    std::string server = "the timestamp server";
    if (argc == 6 && std::strcmp(argv[0], "--server") == 0) {
        server = ShowText(argv[1]);
        argc -= 2, argv += 2;
    }
    if (argc != 4) {
        std::fputs("usage: release-check timestamp [--server TEXT] REQUEST REPLY PROGRAM OUT\n", stderr);
        return 2;
    }
    // A query is some 60 bytes, a reply a few KiB with its certificates.
    std::string request, reply, file, out, why;
    if (!ReadInput(argv[0], 64 << 10, &request) || !ReadInput(argv[1], 1 << 20, &reply) ||
        !ReadInput(argv[2], kProgramBound, &file))
        return 1;
    if (!AttachReply(file, request, reply, server, &out, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    if (!WriteFile(argv[3], out)) {
        std::fprintf(stderr, "cannot write %s\n", ShowText(argv[3]).c_str());
        return 1;
    }
    return 0;
}
