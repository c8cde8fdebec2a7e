// Trust of the menu package's signing certificate in the machine's stores ROOT, TrustedPublisher and
// TrustedPeople. Changing them needs administrator rights, so the program starts an elevated copy of
// itself with --trust-cert-now or --untrust-cert-now and judges the outcome by its exit code; that copy
// runs certutil from the system folder.
//
// A certificate file is trusted only when its thumbprint is the one the build names for the package's
// signer (and, where the caller names one, that one too): a file planted beside the program is refused,
// and the elevated copy checks a private copy of the file it read, so that nothing can swap the file
// between the check and certutil.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integration/package_error.hpp"

namespace brosk {

// Whether the store holds the certificate: its key exists under SOFTWARE\Microsoft or
// SOFTWARE\Policies\Microsoft SystemCertificates\<store>\Certificates\<THUMBPRINT> in the machine's
// registry. A text that is not a thumbprint is held by no store.
bool is_certificate_trusted(std::string_view store, std::string_view thumbprint);
// Held by ROOT, TrustedPublisher and TrustedPeople alike.
bool is_certificate_trusted_everywhere(std::string_view thumbprint);

// Adds the certificate file to the three stores in order (needs administrator rights). FileNotFound when
// the path is not a regular file; CertificateNotTrusted when it holds no certificate or not the build's;
// else the first certutil failure, which leaves the stores after it untouched.
PackageResult<void> trust_certificate_now(const std::filesystem::path& certificate);
// Deletes the certificate from each store that holds it (needs administrator rights); none holding it is
// success without running anything.
PackageResult<void> untrust_certificate_now(std::string_view thumbprint);

// The same through an elevated copy of the program, waiting for it. The file is checked first (as above,
// and against `expected` when given) and nothing is started for a file that would be refused.
PackageResult<void> request_trust_certificate(const std::filesystem::path& certificate,
                                              std::optional<std::string_view> expected = std::nullopt);
// Nothing is started when no store holds the certificate.
PackageResult<void> request_untrust_certificate(std::string_view thumbprint);

// Runs certutil from the system folder with the arguments, its output discarded, and waits for it:
// success for exit code 0, else the Ukrainian-only message with the code; a certutil that cannot be
// started gives "certutil: " and the system's text.
PackageResult<void> run_certutil(const std::vector<std::string>& arguments);

// Runs the program elevated with the arguments (each one argument) and waits: success for exit code 0;
// UserCancelled when the user declines; "certificate trust was not changed" and the code in parentheses
// for any other exit code; the system's text when it cannot be started.
PackageResult<void> run_elevated(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace brosk
