// The error of the Windows 11 menu package and of the certificate trust it needs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/package_manager.hpp"

namespace brosk {

inline constexpr std::uint32_t user_cancelled_code = 0x800704C7;   // the user declined a system prompt
inline constexpr std::uint32_t untrusted_root_code = 0x800B0109;   // the signer's certificate is not trusted

class PackageError {
 public:
  enum class Kind : std::uint8_t { CertificateNotTrusted, FileNotFound, UserCancelled, Message };

  static PackageError certificate_not_trusted() { return PackageError(Kind::CertificateNotTrusted, {}, {}); }
  static PackageError file_not_found(std::filesystem::path path) { return PackageError(Kind::FileNotFound, std::move(path), {}); }
  static PackageError user_cancelled() { return PackageError(Kind::UserCancelled, {}, {}); }
  static PackageError message(std::string text) { return PackageError(Kind::Message, {}, std::move(text)); }

  Kind kind() const { return kind_; }
  // The path that was looked for (FileNotFound).
  const std::filesystem::path& path() const { return path_; }
  // The finished text (Message).
  const std::string& text() const { return text_; }
  bool operator==(const PackageError&) const = default;

 private:
  PackageError(Kind kind, std::filesystem::path path, std::string text)
      : kind_(kind), path_(std::move(path)), text_(std::move(text)) {}
  Kind kind_;
  std::filesystem::path path_;
  std::string text_;
};

template <class T>
using PackageResult = std::expected<T, PackageError>;

// UserCancelled and CertificateNotTrusted for their codes; any other code is a Message of the
// description (the failing call's own, else the system's for the code, trailing white space removed, may
// be empty), a blank and the code as "(0x" eight upper-case hexadecimal digits ")".
PackageError package_error_from_hresult(std::uint32_t code, std::string_view description);
inline PackageError package_error_from_call(const PackageCallError& error) {
  return package_error_from_hresult(error.code, error.description);
}

// Success for a non-negative extended error code; CertificateNotTrusted for the untrusted-root code;
// else a Message of the first line of the error text (without a carriage return at its end), trimmed,
// a blank and the code in the same form.
PackageResult<void> check_deployment_result(const DeploymentResult& result);

// The text a user is shown for a failure of switching the Windows 11 menu, in the interface language.
std::string package_error_text(const PackageError& error);

}  // namespace brosk
