// release-check signature [--roots FILE] [--label TEXT] [--der FILE] PROGRAM
//
// Checks PROGRAM, a 64-bit Windows program, and its Authenticode
// signature by their bytes (see authenticode.h), and, as Windows does with
// or without roots: a timestamp no later than the time of this check, by a
// certificate for time stamping, valid at the timestamp's time; the
// signer's certificate valid at the timestamp's time, or now when
// untimestamped, and now as well when it is for lifetime signing. With
// --roots, a PEM file of roots (self-signed certificates alone), the
// signer's chain through the signature's certificates must reach one of
// them, each link valid and for code signing where it names purposes, its
// policy constraints kept, and the timestamp's likewise for time stamping;
// every certificate carried must be on the chain of the signer that
// carries it. The chains are checked at the timestamp's time when there is
// one, as Windows does, so that a release outlives its certificate (the
// signer's now, for lifetime signing); otherwise now. Without roots nothing vouches for a name, and
// the lines say so. --label names PROGRAM in messages ("the program" by
// default); --der FILE writes the signature's DER, without its padding,
// for osslsigncode attach-signature.
//
// Standard output, signed, without --roots:
//   made for this file, with SHA256 digests
//   by NAME (a name that no root given here vouches for)
//   timestamped 2026-12-24 12:00:00 UTC by NAME (a name, and so a time, that no root given here vouches for)
//                                 (or: not timestamped)
// and with --roots, the names vouched for:
//   made for this file, with SHA256 digests
//   by NAME
//   timestamped 2026-12-24 12:00:00 UTC by NAME   (or: not timestamped)
//   chain: NAME                   (one line each, the signer first, the root last)
//   timestamp chain: NAME         (likewise)
//   checked at TIME, the timestamp's time   (or: the time of this check; or,
//     for lifetime signing: the time of this check, for lifetime signing;
//     the timestamp's chain at TIME, its time)
// unsigned: "not signed". NAME is as ShowName shows it.
// Status: 0 signed and all is well, 3 not signed (and nothing else is
// wrong), 1 refused (one line on standard error: "LABEL: what is wrong"),
// 2 called wrongly.
#include "signature.h"

#include "authenticode.h"
#include "fail.h"
#include "file.h"
#include "name.h"
#include "show.h"
#include "trust.h"

#include <cstdio>
#include <cstring>

namespace {

const char unvouched[] = " (a name that no root given here vouches for)";
const char unvouched_time[] = " (a name, and so a time, that no root given here vouches for)";

// The checks that need no root: the timestamp's time, its authority's
// purpose and validity then, and the signer's validity at the time that
// counts for it (see the head of this file).
bool CheckTimes(const Signature &signature, std::time_t now, std::string *why)
{
    if (signature.token) {
        if (signature.time > now)
            return Fail(why, "its timestamp is from the future: " + ShowTime(signature.time) +
                                 ", later than the time of this check, " + ShowTime(now));
        if (const std::string not_for = NotFor(signature.authority, NID_time_stamp); !not_for.empty())
            return Fail(why, "its timestamp: the certificate " + QuotedName(signature.authority) + not_for);
        if (const std::string invalid = NotValidAt(signature.authority, signature.time); !invalid.empty())
            return Fail(why, "its timestamp: the certificate " + QuotedName(signature.authority) + " at " +
                                 ShowTime(signature.time) + ", the timestamp's time: " + invalid);
    }
    const std::time_t when = signature.token ? signature.time : now;
    if (const std::string invalid = NotValidAt(signature.signer, when); !invalid.empty())
        return Fail(why, "the certificate " + QuotedName(signature.signer) + " at " + ShowTime(when) +
                             (signature.token ? ", the timestamp's time: " : ", the time of this check: ") + invalid);
    if (const std::string invalid = NotValidAt(signature.signer, now);
        !invalid.empty() && ForLifetimeSigning(signature.signer))
        return Fail(why, "the certificate " + QuotedName(signature.signer) +
                             " is for lifetime signing, so its signatures lapse with it, timestamp or not: at " +
                             ShowTime(now) + ", the time of this check: " + invalid);
    return true;
}

// Windows' rule: each certificate of CARRIED is on CHAIN, the one verified
// to the roots for the signer that carries them.
bool OnVerifiedChain(STACK_OF(X509) * carried, STACK_OF(X509) * chain, const std::string &what, std::string *why)
{
    for (int i = 0; i < sk_X509_num(carried); i++) {
        if (!Among(sk_X509_value(carried, i), chain))
            return Fail(why, what + " carries the certificate " + QuotedName(sk_X509_value(carried, i)) +
                                 ", which is on no chain verified to the roots");
    }
    return true;
}

std::string ChainLines(const char *title, STACK_OF(X509) * chain)
{
    std::string lines;
    for (int i = 0; i < sk_X509_num(chain); i++)
        lines += std::string(title) + ": " + ShowName(X509_get_subject_name(sk_X509_value(chain, i))) + "\n";
    return lines;
}

int Usage()
{
    std::fputs("usage: release-check signature [--roots FILE] [--label TEXT] [--der FILE] PROGRAM\n", stderr);
    return 2;
}

} // namespace

int CheckProgram(std::string_view file, STACK_OF(X509) * roots, std::time_t now, std::string *report, std::string *why,
                 std::string *der)
{
    PeFile pe;
    if (!ReadPe(file, &pe, why))
        return kRefused;
    if (pe.table_size == 0) {
        *report = "not signed\n";
        return kUnsigned;
    }
    Signature signature;
    if (!CheckSignature(file, pe, &signature, why) || !CheckTimes(signature, now, why))
        return kRefused;
    *der = std::string(pe.signature);
    *report = "made for this file, with " + signature.algorithm + " digests\n";
    *report += "by " + ShowName(X509_get_subject_name(signature.signer)) + (roots ? "" : unvouched) + "\n";
    if (signature.token)
        *report += "timestamped " + ShowTime(signature.time) + " by " +
                   ShowName(X509_get_subject_name(signature.authority)) + (roots ? "" : unvouched_time) + "\n";
    else
        *report += "not timestamped\n";
    if (!roots)
        return kSigned;
    const bool lifetime = ForLifetimeSigning(signature.signer);
    const std::time_t when = signature.token && !lifetime ? signature.time : now;
    Certificates chain, token_chain;
    if (!VerifyChain(signature.signer, signature.certificates.get(), roots, when, NID_code_sign, &chain, why))
        return kRefused;
    *report += ChainLines("chain", chain.get());
    if (signature.token) {
        if (!VerifyChain(signature.authority, signature.token_certificates.get(), roots, signature.time, NID_time_stamp,
                         &token_chain, why)) {
            *why = "its timestamp: " + *why;
            return kRefused;
        }
        *report += ChainLines("timestamp chain", token_chain.get());
    }
    if (!OnVerifiedChain(signature.certificates.get(), chain.get(), "its signature", why) ||
        (signature.token &&
         !OnVerifiedChain(signature.token_certificates.get(), token_chain.get(), "its timestamp", why)))
        return kRefused;
    *report += "checked at " + ShowTime(when);
    if (!signature.token)
        *report += ", the time of this check\n";
    else if (!lifetime)
        *report += ", the timestamp's time\n";
    else
        *report += ", the time of this check, for lifetime signing; the timestamp's chain at " +
                   ShowTime(signature.time) + ", its time\n";
    return kSigned;
}

int SignatureCommand(int argc, char **argv)
{
    const char *roots_path = nullptr;
    const char *der_path = nullptr;
    std::string label = "the program";
    int at = 0;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        if (std::strcmp(argv[at], "--roots") == 0)
            roots_path = argv[at + 1];
        else if (std::strcmp(argv[at], "--der") == 0)
            der_path = argv[at + 1];
        else if (std::strcmp(argv[at], "--label") == 0)
            label = ShowText(argv[at + 1]);
        else
            return Usage();
    }
    if (at + 1 != argc)
        return Usage();
    std::string why;
    Certificates roots;
    if (roots_path && !ReadRoots(roots_path, "the roots in " + ShowText(roots_path), &roots, &why)) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return kRefused;
    }
    std::string file;
    bool over = false;
    if (!ReadBounded(argv[at], kProgramBound, &file, &over, &why)) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return kRefused;
    }
    if (over) {
        std::fprintf(stderr, "%s: is over 64 MiB\n", label.c_str());
        return kRefused;
    }
    std::string report;
    std::string der;
    const int status = CheckProgram(file, roots.get(), std::time(nullptr), &report, &why, &der);
    if (status == kRefused) {
        std::fprintf(stderr, "%s: %s\n", label.c_str(), why.c_str());
        return status;
    }
    if (der_path && status == kSigned && !WriteFile(der_path, der)) {
        std::fprintf(stderr, "%s: cannot write its signature to %s\n", label.c_str(), ShowText(der_path).c_str());
        return kRefused;
    }
    std::fputs(report.c_str(), stdout);
    return status;
}
