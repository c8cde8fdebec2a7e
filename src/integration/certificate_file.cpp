#include "integration/certificate_file.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

#ifndef BROSK_SIGNING_THUMBPRINT
#define BROSK_SIGNING_THUMBPRINT ""
#endif

namespace brosk {
namespace {

std::mutex setting_mutex;
std::optional<std::optional<std::string>> test_setting;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

std::unique_ptr<X509, X509Free> parse(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > (1u << 20)) return nullptr;
  const unsigned char* der = bytes.data();
  std::unique_ptr<X509, X509Free> certificate(d2i_X509(nullptr, &der, static_cast<long>(bytes.size())));
  // DER must be the whole file: trailing bytes are some other content.
  if (certificate && der == bytes.data() + bytes.size()) return certificate;
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return nullptr;
  return std::unique_ptr<X509, X509Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

bool is_thumbprint(std::string_view text) {
  if (text.size() != 40) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string thumbprint_upper(std::string_view thumbprint) {
  std::string upper(thumbprint);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<std::string> certificate_thumbprint(std::span<const std::uint8_t> bytes) {
  const auto certificate = parse(bytes);
  if (!certificate) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(certificate.get(), EVP_sha1(), digest, &length) != 1 || length != 20) return std::nullopt;
  static const char hex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

std::optional<std::string> signing_thumbprint() {
  {
    const std::lock_guard lock(setting_mutex);
    if (test_setting) return *test_setting;
  }
  constexpr std::string_view built = BROSK_SIGNING_THUMBPRINT;
  if (!is_thumbprint(built)) return std::nullopt;
  return thumbprint_upper(built);
}

void set_signing_thumbprint_for_testing(std::optional<std::string> thumbprint) {
  const std::lock_guard lock(setting_mutex);
  if (thumbprint)
    test_setting = std::optional<std::string>(is_thumbprint(*thumbprint) ? std::optional(thumbprint_upper(*thumbprint)) : std::nullopt);
  else
    test_setting.reset();
}

}  // namespace brosk
