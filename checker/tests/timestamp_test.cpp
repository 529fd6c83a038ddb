#include "builder.h"
#include "der.h"
#include "signature.h"
#include "timestamp.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>

namespace {

// A program signed and not yet timestamped, and its signature's value.
struct Untimed {
    std::string program;
    std::string value;
};
const Untimed &TheUntimed()
{
    static const Untimed untimed = [] {
        const Pkcs7 signature = Sign(Program(), Recipe{});
        return Untimed{AttachDer(Program(), Encoded(signature.get())), std::string(ValueOf(signature.get()))};
    }();
    return untimed;
}

std::string UntimedProgram()
{
    return TheUntimed().program;
}
std::string Request()
{
    return TimestampRequest(TheUntimed().value, EVP_sha256(), 42);
}
std::string Granted()
{
    return TimestampReply(Request());
}
const std::string granted_status("\x30\x03\x02\x01\x00", 5);

// A reply that grants the request, with TOKEN.
std::string GrantedWith(const std::string &token)
{
    return WriteDer(0x30, granted_status + token);
}

// A SignedData by the authority of a content of type data, not a TSTInfo.
std::string SignedDataOfData()
{
    const std::unique_ptr<BIO, Freer<BIO_free>> data(BIO_new_mem_buf("data", 4));
    const Cms cms(
        CMS_sign(ThePki().authority.certificate.get(), ThePki().authority.key.get(), nullptr, data.get(), CMS_BINARY));
    return EncodedBy(i2d_CMS_ContentInfo, cms.get());
}

const std::string server = "the timestamp server at http://127.0.0.1/";

struct Case {
    const char *title;
    std::string (*program)();
    std::function<std::string()> request, reply;
    std::string said; // what is wrong, empty when the token is taken
};

// Each reply as a server might send it, and what the release step makes of
// it: taken, or refused by what the server did.
const Case cases[] = {
    {"Granted", UntimedProgram, Request, Granted, ""},
    {"GrantedWithAnAttributeCertificate", UntimedProgram, Request, [] { return WithAttributeCertificate(Granted()); },
     ""},
    {"GrantedWithoutNonce", UntimedProgram, [] { return TimestampRequest(TheUntimed().value, EVP_sha256(), 0); },
     [] { return TimestampReply(TimestampRequest(TheUntimed().value, EVP_sha256(), 0)); }, ""},
    {"Rejected", UntimedProgram, Request, [] { return TimestampReply(Request(), EVP_sha512()); },
     server + " did not grant the request: rejection, badAlg: \"Message digest algorithm is not supported.\""},
    // Status 3, its text, and failure bits 14 (timeNotAvailable) and 30.
    {"Waiting", UntimedProgram, Request,
     [] {
         return WriteDer(0x30,
                         WriteDer(0x30, std::string("\x02\x01\x03", 3) + WriteDer(0x30, WriteDer(0x0C, "try later")) +
                                            std::string("\x03\x05\x01\x00\x02\x00\x02", 7)));
     },
     server + " did not grant the request: waiting, timeNotAvailable, failure bit 30: \"try later\""},
    // Bits 0 and 40: a name, and one past those a reply may name.
    {"FailureBitsPast31", UntimedProgram, Request,
     [] {
         return WriteDer(0x30, WriteDer(0x30, std::string("\x02\x01\x02", 3) +
                                                  std::string("\x03\x07\x07\x80\x00\x00\x00\x00\x80", 9)));
     },
     server + " did not grant the request: rejection, badAlg, failure bits past 31"},
    // Bits 31 and 32: the last named by its number, the first past them.
    {"FailureBitsAtTheBound", UntimedProgram, Request,
     [] {
         return WriteDer(
             0x30, WriteDer(0x30, std::string("\x02\x01\x02", 3) + std::string("\x03\x06\x07\x00\x00\x00\x01\x80", 8)));
     },
     server + " did not grant the request: rejection, failure bit 31, failure bits past 31"},
    {"RevocationNotification", UntimedProgram, Request,
     [] { return WriteDer(0x30, WriteDer(0x30, std::string("\x02\x01\x05", 3))); },
     server + " did not grant the request: revocationNotification"},
    {"GrantedWithMods", UntimedProgram, Request,
     [] { return Replaced(Granted(), granted_status, std::string("\x30\x03\x02\x01\x01", 5)); }, ""},
    {"UnknownStatus", UntimedProgram, Request,
     [] { return WriteDer(0x30, WriteDer(0x30, std::string("\x02\x01\x09", 3))); },
     server + " did not grant the request: status 9"},
    {"NoToken", UntimedProgram, Request, [] { return WriteDer(0x30, granted_status); },
     server + " granted the request but sent no token"},
    {"NotAReply", UntimedProgram, Request, [] { return std::string("<html>Not found</html>"); },
     server + " sent a reply that is not an RFC 3161 TimeStampResp"},
    {"ByteAfterTheReply", UntimedProgram, Request, [] { return Granted() + '\0'; },
     server + " sent a reply that is not an RFC 3161 TimeStampResp"},
    {"SomethingAfterTheToken", UntimedProgram, Request,
     [] {
         Der reply;
         const std::string granted = Granted();
         ReadDer(granted, &reply);
         return WriteDer(0x30, std::string(reply.content) + WriteDer(0x05, ""));
     },
     server + " sent a reply that is not an RFC 3161 TimeStampResp"},
    {"TokenOfData", UntimedProgram, Request,
     [] { return GrantedWith(WriteDer(0x30, Oid("1.2.840.113549.1.7.1") + WriteDer(0xA0, WriteDer(0x04, "x")))); },
     server + " sent a token that is not a CMS SignedData"},
    {"ContentLessToken", UntimedProgram, Request,
     [] { return GrantedWith(WriteDer(0x30, Oid("1.2.840.113549.1.7.2"))); },
     server + " sent a token that is not a CMS SignedData"},
    {"TokenWithoutTstInfo", UntimedProgram, Request, [] { return GrantedWith(SignedDataOfData()); },
     server + " sent a token that holds no TSTInfo"},
    {"TokenOfAnotherImprint", UntimedProgram, Request,
     [] { return TimestampReply(TimestampRequest("another signature", EVP_sha256(), 42)); },
     server + " sent a token that stamps another imprint than the request's"},
    {"AnotherNonce", UntimedProgram, Request,
     [] { return TimestampReply(TimestampRequest(TheUntimed().value, EVP_sha256(), 43)); },
     server + " sent a token whose nonce is not the request's"},
    {"NonceLeftOut", UntimedProgram, Request,
     [] { return TimestampReply(TimestampRequest(TheUntimed().value, EVP_sha256(), 0)); },
     server + " sent a token whose nonce is not the request's"},
    {"RequestForAnotherSignature", UntimedProgram,
     [] { return TimestampRequest("another signature", EVP_sha256(), 42); }, Granted,
     "the request is not for the SHA-256 digest of the program's signature"},
    {"RequestOfSha384", UntimedProgram, [] { return TimestampRequest(TheUntimed().value, EVP_sha384(), 42); }, Granted,
     "the request is not for the SHA-256 digest of the program's signature"},
    {"RequestNotDer", UntimedProgram, [] { return std::string("request"); }, Granted,
     "the request is not an RFC 3161 TimeStampReq"},
    {"RequestWithAByteAfterIt", UntimedProgram, [] { return Request() + '\0'; }, Granted,
     "the request is not an RFC 3161 TimeStampReq"},
    {"ProgramOfTwoSigners",
     [] {
         Recipe recipe;
         recipe.change = [](PKCS7 *signature) { AddSecondSigner(signature, ThePki().signer); };
         return SignedProgram(recipe);
     },
     Request, Granted, "the signed program: its signature is not a PKCS#7 SignedData of one signer"},
    {"UnsignedProgram", [] { return Program(); }, Request, Granted, "the signed program: it is not signed"},
    {"TimestampedProgram",
     [] {
         Recipe recipe;
         recipe.timestamp = true;
         return SignedProgram(recipe);
     },
     Request, Granted, "the signed program: its signature carries unsigned attributes already"},
};

class TimestampTest : public testing::TestWithParam<Case> {};

TEST_P(TimestampTest, IsTakenOrRefusedByWhatTheServerDid)
{
    const std::string reply = GetParam().reply();
    // The replies are the timestamp fuzz target's seeds, written by
    // CHECKER_WRITE_CORPUS=checker/tests/corpus/timestamp checker_test
    // --gtest_filter='Replies/*'.
    WriteSeed(GetParam().title, reply);
    const std::string program = GetParam().program();
    std::string out, why;
    const bool taken = AttachReply(program, GetParam().request(), reply, server, &out, &why);
    EXPECT_EQ(taken ? "" : why, GetParam().said);
    if (!taken)
        return;
    // The token as the server sent it, its attribute certificate and all,
    // in a program the verdict accepts, timestamped, against the root.
    std::string token;
    TstInfo tst;
    ASSERT_TRUE(ReadReply(reply, &token, &tst, &why)) << why;
    EXPECT_NE(out.find(token), std::string::npos);
    Certificates roots(sk_X509_new_null());
    X509_up_ref(ThePki().root.certificate.get());
    sk_X509_push(roots.get(), ThePki().root.certificate.get());
    std::string report, der;
    ASSERT_EQ(CheckProgram(out, roots.get(), ThePki().time + 60, &report, &why, &der), kSigned) << why;
    EXPECT_NE(report.find("\ntimestamped "), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Replies, TimestampTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.title); });

// What `openssl ts -query -digest` is given: the SHA-256 of the signature's
// value, and nothing for a program that has none.
TEST(ImprintTest, IsTheDigestOfTheSignaturesValue)
{
    std::string imprint, why;
    ASSERT_TRUE(SignatureImprint(UntimedProgram(), &imprint, &why)) << why;
    unsigned char digest[32];
    EVP_Digest(TheUntimed().value.data(), TheUntimed().value.size(), digest, nullptr, EVP_sha256(), nullptr);
    EXPECT_EQ(imprint, std::string(reinterpret_cast<char *>(digest), sizeof digest));
    EXPECT_FALSE(SignatureImprint(Program(), &imprint, &why));
    EXPECT_EQ(why, "it is not signed");
}

} // namespace
