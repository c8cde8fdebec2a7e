#include "integration/test_certificates.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace brosk::test {

TestCertificate make_test_certificate(const std::string& common_name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  if (key == nullptr || x == nullptr) throw std::runtime_error("cannot make a test certificate");
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, key, EVP_sha256());

  TestCertificate made;
  unsigned char* der = nullptr;
  const int length = i2d_X509(x, &der);
  made.der.assign(der, der + length);
  OPENSSL_free(der);
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* text = nullptr;
  const long size = BIO_get_mem_data(bio, &text);
  made.pem.assign(text, static_cast<std::size_t>(size));
  BIO_free(bio);
  X509_free(x);
  EVP_PKEY_free(key);

  unsigned char digest[20];
  EVP_Digest(made.der.data(), made.der.size(), digest, nullptr, EVP_sha1(), nullptr);
  static const char hex[] = "0123456789ABCDEF";
  for (const unsigned char b : digest) {
    made.thumbprint += hex[b >> 4];
    made.thumbprint += hex[b & 15];
  }
  return made;
}

}  // namespace brosk::test
