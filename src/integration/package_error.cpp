#include "integration/package_error.hpp"

#include <cstdio>

#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return trim_end(text);
}

std::string with_code(std::string_view text, std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", code);
  return std::string(text) + " (0x" + hex + ")";
}

}  // namespace

PackageError package_error_from_hresult(std::uint32_t code, std::string_view description) {
  if (code == user_cancelled_code) return PackageError::user_cancelled();
  if (code == untrusted_root_code) return PackageError::certificate_not_trusted();
  const std::string system = package_code_description(code);
  const std::string_view text = trim_end(description.empty() ? std::string_view(system) : description);
  return PackageError::message(with_code(text, code));
}

PackageResult<void> check_deployment_result(const DeploymentResult& result) {
  if (result.extended_error_code >= 0) return {};
  const auto code = static_cast<std::uint32_t>(result.extended_error_code);
  if (code == untrusted_root_code) return std::unexpected(PackageError::certificate_not_trusted());
  std::string_view line = std::string_view(result.error_text).substr(0, result.error_text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::unexpected(PackageError::message(with_code(trim(line), code)));
}

std::string package_error_text(const PackageError& error) {
  switch (error.kind()) {
    case PackageError::Kind::CertificateNotTrusted:
      return localized("сертифікат підпису пакета не довірений на цьому комп'ютері",
                       "the package signing certificate is not trusted on this computer");
    case PackageError::Kind::FileNotFound:
      return std::string(localized("не знайдено", "not found:")) + " " + display_text(error.path());
    case PackageError::Kind::UserCancelled: return localized("скасовано", "cancelled");
    case PackageError::Kind::Message: break;
  }
  return error.text();
}

}  // namespace brosk
