#include "builder.h"
#include "chain.h"
#include "name.h"
#include "trust.h"

#include <gtest/gtest.h>

namespace {

// One case for CheckKeyChain. An empty chain marks a case to be refused, and the test takes the
// expected verdict from that, so a row to be accepted must list its chain.
struct Given {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char *title;
    const Issued *key;
    // In the order they are handed over, which need not be the chain's order.
    std::vector<const Issued *> given;
    const Issued *named;               // the one root named, if any
    std::string said;                  // the report when accepted, what is wrong when refused
    std::vector<const Issued *> chain; // the certificates written out, when accepted
};

// Stands first because the certificates below are issued from it, and initialization within a file
// follows the order of declaration.
const Pki &pki = ThePki();
// The start of the report for the accepted rows, from the signer up to the root; each row adds its
// own line on where the root was found.
const std::string signer = "signer: CN=secstatus test signer, O=secstatus\n"
                           "chain: CN=secstatus test intermediate\n"
                           "chain: CN=secstatus test root\n";

const std::string code = "basicConstraints=CA:FALSE;keyUsage=critical,digitalSignature;extendedKeyUsage=codeSigning";
// A CA below the intermediate, whose pathlen:0 allows none.
const Issued sub_intermediate =
    IssueFor(SharedKey(Shared::kCa), {{"CN", "secstatus test sub-intermediate"}}, &pki.intermediate,
             "basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign");
const Issued sub_signer =
    IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test sub-signer"}}, &sub_intermediate, code);
const Issued future_signer =
    IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test future signer"}}, &pki.intermediate, code, 1, 3);
// A CA that requires an explicit policy below it, and signers with and
// without its policy, 1.3.6.1.4.1.57264.2 (in DER, which needs no
// configuration file).
const char policy[] = "certificatePolicies=DER:300D300B06092B0601040183BF3002";
const Issued policy_intermediate =
    IssueFor(SharedKey(Shared::kCa), {{"CN", "secstatus test policy intermediate"}}, &pki.root,
             std::string("basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign;policyConstraints="
                         "requireExplicitPolicy:0;") +
                 policy);
const Issued policy_signer = IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test policy signer"}},
                                      &policy_intermediate, code + ";" + policy);
const Issued policyless_signer =
    IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test policyless signer"}}, &policy_intermediate, code);
const Issued ec_signer = EcSigner("P-256");

const Given cases[] = {
    {"InOrder",
     &pki.signer,
     {&pki.signer, &pki.intermediate},
     &pki.root,
     signer + "root: among the roots named\n",
     {&pki.signer, &pki.intermediate}},
    {"IntermediateFirst",
     &pki.signer,
     {&pki.intermediate, &pki.signer},
     &pki.root,
     signer + "root: among the roots named\n",
     {&pki.signer, &pki.intermediate}},
    {"RootGivenAndNamed",
     &pki.signer,
     {&pki.root, &pki.signer, &pki.intermediate},
     &pki.root,
     signer + "root: among the roots named\n",
     {&pki.signer, &pki.intermediate, &pki.root}},
    {"RootGivenNoneNamed",
     &pki.signer,
     {&pki.root, &pki.intermediate, &pki.signer},
     nullptr,
     signer + "root: given in the certificates given, as no roots are named\n",
     {&pki.signer, &pki.intermediate, &pki.root}},
    {"AnotherCAsRootGiven",
     &pki.signer,
     {&pki.signer, &pki.intermediate, &pki.other_root},
     &pki.root,
     "the certificate \"CN=secstatus test other root\" in the certificates given is not on the chain of the "
     "certificate \"CN=secstatus test signer, O=secstatus\"",
     {}},
    {"AnotherCAsRootGivenNoneNamed",
     &pki.signer,
     {&pki.signer, &pki.intermediate, &pki.root, &pki.other_root},
     nullptr,
     "the certificate \"CN=secstatus test other root\" in the certificates given is not on the chain of the "
     "certificate \"CN=secstatus test signer, O=secstatus\"",
     {}},
    {"SelfSignedGivenIsNoRootWhenRootsAreNamed",
     &pki.other_signer,
     {&pki.other_signer, &pki.other_root},
     &pki.root,
     "the certificate \"CN=secstatus test other root\": self-signed certificate in certificate chain (the chain "
     "from the certificates given; the roots: the roots named)",
     {}},
    {"IntermediateForTlsAlone",
     &pki.tls_signer,
     {&pki.tls_signer, &pki.tls_intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test TLS intermediate\" is not one for signing code: its purposes are TLS Web "
     "Server Authentication, TLS Web Client Authentication (the chain from the certificates given; the roots: the "
     "roots named)",
     {}},
    {"Expired",
     &pki.expired,
     {&pki.expired, &pki.intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test expired\": certificate has expired (the chain from the certificates "
     "given; the roots: the roots named)",
     {}},
    {"IntermediateNoCA",
     &pki.bare_signer,
     {&pki.bare_signer, &pki.bare_intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test bare intermediate\": invalid CA certificate (the chain from the "
     "certificates given; the roots: the roots named)",
     {}},
    {"PathLengthExceeded",
     &sub_signer,
     {&sub_signer, &sub_intermediate, &pki.intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test intermediate\": path length constraint exceeded (the chain from the "
     "certificates given; the roots: the roots named)",
     {}},
    {"NotYetValid",
     &future_signer,
     {&future_signer, &pki.intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test future signer\": certificate is not yet valid (the chain from the "
     "certificates given; the roots: the roots named)",
     {}},
    {"WeakKey",
     &pki.weak_signer,
     {&pki.weak_signer, &pki.intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test weak signer\", whose key is neither RSA of 2048 bits or more nor EC on "
     "P-256, P-384 or P-521 (the chain from the certificates given; the roots: the roots named)",
     {}},
    {"Sha1Signed",
     &pki.sha1_signer,
     {&pki.sha1_signer, &pki.intermediate},
     &pki.root,
     "the certificate \"CN=secstatus test SHA-1 signer\", signed with a digest weaker than SHA-256 (the chain from "
     "the certificates given; the roots: the roots named)",
     {}},
    {"WithoutTheIntermediate",
     &pki.signer,
     {&pki.signer},
     &pki.root,
     "the certificate \"CN=secstatus test signer, O=secstatus\": unable to get local issuer certificate (the chain "
     "from the certificates given; the roots: the roots named)",
     {}},
    {"NoRoot",
     &pki.signer,
     {&pki.signer, &pki.intermediate},
     nullptr,
     "the certificate \"CN=secstatus test signer, O=secstatus\" has no root to verify against: the certificates "
     "given holds none, and no roots are named",
     {}},
    {"AnotherKey",
     &pki.other_signer,
     {&pki.signer, &pki.intermediate},
     &pki.root,
     "no certificate in the certificates given belongs to the key",
     {}},
    {"PolicyKept",
     &policy_signer,
     {&policy_signer, &policy_intermediate},
     &pki.root,
     "signer: CN=secstatus test policy signer\nchain: CN=secstatus test policy intermediate\n"
     "chain: CN=secstatus test root\nroot: among the roots named\n",
     {&policy_signer, &policy_intermediate}},
    {"RequiredPolicyMissing",
     &policyless_signer,
     {&policyless_signer, &policy_intermediate},
     &pki.root,
     "the policy constraints on the chain of the certificate \"CN=secstatus test policyless signer\": no explicit "
     "policy (the chain from the certificates given; the roots: the roots named)",
     {}},
    {"EcKeyWithItsCertificate",
     &ec_signer,
     {&ec_signer, &pki.intermediate},
     &pki.root,
     signer + "root: among the roots named\n",
     {&ec_signer, &pki.intermediate}},
    {"EcKeyWithRsaCertificates",
     &ec_signer,
     {&pki.signer, &pki.intermediate},
     &pki.root,
     "no certificate in the certificates given belongs to the key",
     {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the title for a failed row,
// instead of the struct's raw bytes.
void PrintTo(const Given &row, std::ostream *out)
{
    *out << row.title;
}

// Keeps the order of CERTIFICATES, and gives an empty stack, not a null one, for an empty list.
Certificates Stack(const std::vector<const Issued *> &certificates)
{
    Certificates stack(sk_X509_new_null());
    for (const Issued *certificate : certificates) {
        // sk_X509_push stores the bare pointer without taking a reference, so one is added for the
        // stack, apart from the one that the Issued holds.
        X509_up_ref(certificate->certificate.get());
        sk_X509_push(stack.get(), certificate->certificate.get());
    }
    return stack;
}

class ChainTest : public testing::TestWithParam<Given> {};

// Runs one row: calls CheckKeyChain, compares the text and the verdict, and for an accepted row
// also the chain and the root that were written out.
TEST_P(ChainTest, FindsTheSignerAndChecksItsChain)
{
    const Certificates given = Stack(GetParam().given);
    const Certificates named =
        Stack(GetParam().named ? std::vector<const Issued *>{GetParam().named} : std::vector<const Issued *>{});
    std::string report, why;
    Certificates chain, roots;
    // With no root named the function gets a null pointer, not the empty stack: that is the case
    // whose messages say no roots are named. The two phrases in braces turn up in the expected
    // texts as the names of the two sources.
    const bool accepted =
        CheckKeyChain(GetParam().key->key.get(), given.get(), GetParam().named ? named.get() : nullptr, pki.time,
                      {"the certificates given", "the roots named"}, &report, &why, &chain, &roots);
    // Picks the text by the actual verdict, so a row that goes the wrong way fails here with the
    // checker's own explanation shown beside the expected one.
    EXPECT_EQ(accepted ? report : why, GetParam().said);
    EXPECT_EQ(accepted, !GetParam().chain.empty());
    if (accepted) {
        // ASSERT rather than EXPECT, so that a wrong count ends the test before the loop reads
        // past the end of the shorter chain.
        ASSERT_EQ(sk_X509_num(chain.get()), static_cast<int>(GetParam().chain.size()));
        // Compares position by position, as the chain has to run from the signer upwards; a
        // mismatch prints its index.
        for (size_t i = 0; i < GetParam().chain.size(); i++)
            EXPECT_EQ(X509_cmp(sk_X509_value(chain.get(), i), GetParam().chain[i]->certificate.get()), 0) << i;
        // Every accepted row ends at this same root, whether it was named or only given, so the
        // expectation needs no column of its own.
        ASSERT_EQ(sk_X509_num(roots.get()), 1);
        EXPECT_EQ(X509_cmp(sk_X509_value(roots.get(), 0), pki.root.certificate.get()), 0);
    }
}

// Names each test after its row's title instead of an index, so adding a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Keys, ChainTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Given> &info) { return std::string(info.param.title); });

// A time stamping authority must name that purpose, as RFC 3161 has it,
// where naming none serves every other; above it, naming none serves.
TEST(VerifyChain, TimeStampingIsNamedByTheAuthority)
{
    const Issued plain = IssueFor(SharedKey(Shared::kSigner), {{"CN", "secstatus test plain authority"}}, &pki.root,
                                  "basicConstraints=CA:FALSE");
    const Certificates roots = Stack({&pki.root});
    Certificates chain;
    std::string why;
    EXPECT_TRUE(
        VerifyChain(pki.authority.certificate.get(), nullptr, roots.get(), pki.time, NID_time_stamp, &chain, &why))
        << why;
    EXPECT_FALSE(VerifyChain(plain.certificate.get(), nullptr, roots.get(), pki.time, NID_time_stamp, &chain, &why));
    EXPECT_EQ(why, "the certificate \"CN=secstatus test plain authority\" is not one for time stamping: it names no "
                   "purposes");
    EXPECT_TRUE(VerifyChain(plain.certificate.get(), nullptr, roots.get(), pki.time, NID_code_sign, &chain, &why))
        << why;
}

// One case for ShowName: the values in the order they are added, and the exact text expected. As
// in Issue, a field that begins with "+" joins the RDN before it.
struct Named {
    const char *title;
    NameParts parts;
    std::string shown;
};

// An attribute type of more than 128 characters in its dotted form, but
// its last number.
const std::string long_type = "1.3.6.1.4.1.99999.123456789.123456789.123456789.123456789.123456789.123456789.123456789."
                              "123456789.123456789.123456789.123456789.123456789.";

class NameTest : public testing::TestWithParam<Named> {};

// Builds the name directly, with no certificate around it, so that names can be tried without
// making a key for each.
TEST_P(NameTest, ShowsEveryNameApart)
{
    const std::unique_ptr<X509_NAME, Freer<X509_NAME_free>> name(X509_NAME_new());
    for (const auto &[field, value] : GetParam().parts) {
        const bool joined = field[0] == '+';
        // Adds at the end, which keeps the row's order. The size is passed explicitly, and a value
        // OpenSSL refuses ends the test here, before a partial name could be compared.
        ASSERT_TRUE(X509_NAME_add_entry_by_txt(name.get(), field.c_str() + joined, MBSTRING_UTF8,
                                               reinterpret_cast<const unsigned char *>(value.data()),
                                               static_cast<int>(value.size()), -1, joined ? -1 : 0));
    }
    EXPECT_EQ(ShowName(name.get()), GetParam().shown);
}

// Values of types that have no text (which OpenSSL takes in a name) show
// by their DER, whose tag tells them apart.
TEST(ShowName, ValuesWithoutTextShowTheirType)
{
    // Both rounds store the same two bytes, so the expected texts differ just in the tag:
    // #07024142 is tag 07, length 02 and the bytes 41 42, and the other has 09 in front.
    for (const auto &[type, shown] :
         {std::pair{V_ASN1_OBJECT_DESCRIPTOR, "CN=#07024142"}, std::pair{V_ASN1_REAL, "CN=#09024142"}}) {
        const std::unique_ptr<X509_NAME, Freer<X509_NAME_free>> name(X509_NAME_new());
        // Passing the type itself, where the other tests pass MBSTRING_UTF8, makes OpenSSL keep
        // the bytes under that type instead of choosing a string type for them.
        ASSERT_TRUE(X509_NAME_add_entry_by_txt(name.get(), "CN", type, reinterpret_cast<const unsigned char *>("AB"), 2,
                                               -1, 0));
        EXPECT_EQ(ShowName(name.get()), shown);
    }
}

// Pairs of rows that would print alike were a separator or escape shown
// as itself: each pair differs here.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    testing::Values(Named{"InTheCertificatesOrder",
                          {{"CN", "secstatus test signer"}, {"O", "Example"}},
                          "CN=secstatus test signer, O=Example"},
                    Named{"Chinese", {{"CN", "北京星辰软件有限公司"}}, "CN=北京星辰软件有限公司"},
                    Named{"ChineseSpeltInAscii", {{"CN", "\\xE5\\x8C\\x97"}}, "CN=\\\\xE5\\\\x8C\\\\x97"},
                    Named{"Controls", {{"CN", "a\r\n\x1b[8m\x7f"}}, "CN=a\\x0D\\x0A\\x1B[8m\\x7F"},
                    Named{"Bidi", {{"CN", "\xE2\x80\xAEgpj.exe"}}, "CN=\\u{202E}gpj.exe"},
                    Named{"CommaInAValue", {{"CN", "a, O=b"}}, "CN=a\\, O\\=b"},
                    Named{"TwoEntries", {{"CN", "a"}, {"O", "b"}}, "CN=a, O=b"},
                    Named{"PlusInAValue", {{"CN", "a+O=b"}}, "CN=a\\+O\\=b"},
                    Named{"MultiValued", {{"CN", "a"}, {"+O", "b"}}, "CN=a+O=b"},
                    Named{"BackslashBeforeAComma", {{"CN", "a\\, O=b"}}, "CN=a\\\\\\, O\\=b"},
                    Named{"LeadingHash", {{"CN", "#41"}}, "CN=\\#41"},
                    Named{"QuoteInAValue", {{"CN", "a\", O=b"}}, "CN=a\\\"\\, O\\=b"},
                    Named{"TrailingSpace", {{"CN", "a "}}, "CN=a\\ "},
                    Named{"TrailingSpaceInAnRdn", {{"CN", "a "}, {"O", "b"}}, "CN=a\\ , O=b"},
                    // A value of one space, and spaces that begin a value.
                    Named{"OneSpace", {{"CN", " "}}, "CN=\\ "}, Named{"TwoSpaces", {{"CN", "  "}}, "CN=\\ \\ "},
                    Named{"OneSpaceInAnRdn", {{"CN", " "}, {"O", "b"}}, "CN=\\ , O=b"},
                    Named{"LeadingSpace", {{"CN", " a"}}, "CN=\\ a"},
                    Named{"LeadingSpaceAfterAnRdn", {{"CN", "a"}, {"O", " b"}}, "CN=a, O=\\ b"},
                    Named{"SpaceInside", {{"CN", "a b"}}, "CN=a b"},
                    Named{"BrailleBlank", {{"CN", "\xE2\xA0\x80"}}, "CN=\\u{2800}"},
                    Named{"Tag", {{"CN", "a\xF3\xA0\x81\x81"}}, "CN=a\\u{E0041}"},
                    Named{"UnknownType", {{"1.2.3.4", "x"}}, "1.2.3.4=x"},
                    Named{"LongUnknownType", {{long_type + "1", "x"}}, long_type + "1=x"},
                    Named{"AnotherLongUnknownType", {{long_type + "2", "x"}}, long_type + "2=x"},
                    Named{"Empty", {}, "(no name)"}),
    [](const testing::TestParamInfo<Named> &info) { return std::string(info.param.title); });

} // namespace
