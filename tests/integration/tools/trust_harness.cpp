// The program's elevated copy as far as the certificate options go: "--trust-cert-now <file>" and
// "--untrust-cert-now <thumbprint>", with exit code 0 or 1. Its arguments and whether it runs elevated
// are logged to $BROSK_ROOT/harness.log (one line: the flag, then the arguments joined by '|'). The
// build's signing thumbprint comes from BROSK_TEST_SIGNING_THUMBPRINT.
#include <cstdlib>
#include <fstream>
#include <string>

#include "integration/certificate_file.hpp"
#include "integration/certificate_trust.hpp"
#include "platform/registry.hpp"

int main(int argc, char** argv) {
  const char* root = std::getenv("BROSK_ROOT");
  if (root == nullptr) return 9;
  {
    std::ofstream log(std::string(root) + "/harness.log", std::ios::app);
    log << (brosk::registry_elevated() ? "elevated" : "not elevated");
    for (int i = 1; i < argc; ++i) log << "|" << argv[i];
    log << "\n";
  }
  if (const char* signer = std::getenv("BROSK_TEST_SIGNING_THUMBPRINT")) brosk::set_signing_thumbprint_for_testing(signer);
  if (argc != 3) return 2;
  const std::string option = argv[1];
  if (option == "--trust-cert-now") return brosk::trust_certificate_now(argv[2]) ? 0 : 1;
  if (option == "--untrust-cert-now") return brosk::untrust_certificate_now(argv[2]) ? 0 : 1;
  return 2;
}
