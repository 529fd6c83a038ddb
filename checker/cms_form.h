// A SignedData's bytes in the form OpenSSL's CMS reads. Authenticode puts
// its content in the SignedData bare, where CMS has an OCTET STRING; and
// signers write the SETs that nobody signs (the digests, the certificates,
// the revocation lists, the signers, the unsigned attributes) in the order
// they were added, where the re-encoding that proves the rest is DER sorts
// them.
#ifndef CHECKER_CMS_FORM_H
#define CHECKER_CMS_FORM_H

#include <cstddef>
#include <string>
#include <string_view>

struct CmsForm {
    std::string der;                          // what d2i_CMS_ContentInfo reads
    std::string digest_algorithms;            // the content of the digestAlgorithms SET
    bool bare_content = false;                // the content stood without its OCTET STRING
    size_t certificates = 0;                  // carried, of every form
    size_t attribute_certificates = 0;        // of those, the attribute certificates ([1], [2])
    size_t largest_attribute_certificate = 0; // in bytes
    bool other_forms = false;                 // a certificate neither X.509 nor an attribute certificate
    bool revocation = false;                  // whether it has a revocation list's field
};

// DER as a ContentInfo of a SignedData, its content wrapped in an OCTET
// STRING if it stood bare, those SETs in DER's order; past
// MOST_CERTIFICATES it stops, with those counted and der empty. False,
// with FORM untouched, when DER is not one in definite lengths, minimal
// ones unless not MINIMAL: a SignedData read so is one in BER, whose
// form (in minimal lengths) is not its bytes.
bool ReadCmsForm(std::string_view der, size_t most_certificates, CmsForm *form, bool minimal = true);

#endif
