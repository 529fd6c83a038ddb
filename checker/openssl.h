// Owners of what OpenSSL hands out, each freed by OpenSSL's own function.
#ifndef CHECKER_OPENSSL_H
#define CHECKER_OPENSSL_H

#include <openssl/cms.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <memory>

// The function is part of the type, so the deleter holds no state and a unique_ptr needs no
// deleter argument.
template <auto free> struct Freer {
    template <class T> void operator()(T *object) const { free(object); }
};
// OPENSSL_free is a macro, which cannot be Freer's template argument.
struct BytesFreer {
    void operator()(unsigned char *bytes) const { OPENSSL_free(bytes); }
};
// Frees each certificate and then the stack, so the stack must own a reference to each one in it.
struct CertificatesFreer {
    void operator()(STACK_OF(X509) * certificates) const { sk_X509_pop_free(certificates, X509_free); }
};

using Cms = std::unique_ptr<CMS_ContentInfo, Freer<CMS_ContentInfo_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509_free>>;
using Certificates = std::unique_ptr<STACK_OF(X509), CertificatesFreer>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Pkcs7 = std::unique_ptr<PKCS7, Freer<PKCS7_free>>;
using TstInfo = std::unique_ptr<TS_TST_INFO, Freer<TS_TST_INFO_free>>;

#endif
