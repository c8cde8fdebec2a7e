// Small self-signed certificates made for a test, and their thumbprints worked out independently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brosk::test {

struct TestCertificate {
  std::vector<std::uint8_t> der;
  std::string pem;
  std::string thumbprint;  // SHA-1 of the DER bytes, upper-case hexadecimal
};

// A fresh certificate (a new key every call, so two are never alike).
TestCertificate make_test_certificate(const std::string& common_name);

}  // namespace brosk::test
