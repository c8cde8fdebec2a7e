// The Add form's decisions, apart from drawing: the volume size it asks for, whether Create may start, and
// the texts of its choices.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bin/brosk/app/screen.hpp"

namespace brosk {

inline constexpr std::uint64_t volume_preset_bytes[5] = {
    100ull << 20, 700ull << 20, 4092ull << 20, 4480ull << 20, 23040ull << 20};

// The caption of a preset (index 0-4), in the interface language.
const char* volume_preset_caption(std::uint64_t index);
// The closed choice box's caption: "Single file", the preset's caption, or "Custom size…".
const char* volume_choice_caption(const VolumeChoice& choice);

// The volume size the form asks for: none for a single file, a preset's bytes, or the custom size (blanks
// around it trimmed, "," read as ".", a decimal number times 2^20 or 2^30, truncated and saturated). A
// custom size that is not a number, or that is not finite or below 1 MiB, gives the message to show.
std::expected<std::optional<std::uint64_t>, std::string> parse_volume_size(const FormScreen& form);

// Whether the form may start: a valid name, a valid volume size, and, with encryption on, a password equal
// byte for byte to its confirmation. No rule on the password's strength or the method.
bool form_may_start(const FormScreen& form);

// ".klna" for encryption with Kalyna, else ".zip".
const char* form_extension(const FormScreen& form);

// The text with its first character upper-cased as Unicode does it (which may give several characters).
std::string with_capital_first(std::string_view text);

// The strict number syntax of a custom size: an optional sign, digits with an optional point and fraction
// (one side may be empty, not both), an optional exponent with digits; or inf, infinity, nan in any case.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace brosk
