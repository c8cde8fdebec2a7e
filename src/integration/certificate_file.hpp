// Certificates by their thumbprint: the SHA-1 digest of the certificate's DER encoding, written as 40
// hexadecimal digits, the name the machine's certificate stores give it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brosk {

// Whether the text is exactly 40 hexadecimal digits (either case): the only form that may reach a
// registry path or a command.
bool is_thumbprint(std::string_view text);
// The thumbprint in upper case; the text must be one.
std::string thumbprint_upper(std::string_view thumbprint);

// The thumbprint (upper case) of the certificate in the bytes, DER or PEM; nothing when they hold no
// certificate.
std::optional<std::string> certificate_thumbprint(std::span<const std::uint8_t> bytes);

// The thumbprint of the certificate the menu package is signed with: a setting of the build
// (BROSK_SIGNING_THUMBPRINT), upper case; nothing when the build names none, and then no certificate file is
// ever trusted. Safe for concurrent use.
std::optional<std::string> signing_thumbprint();
// Replaces the build's setting (nullopt: the build's own again). For tests.
void set_signing_thumbprint_for_testing(std::optional<std::string> thumbprint);

}  // namespace brosk
