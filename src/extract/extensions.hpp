// File-name extensions: the lower-cased extension of a name and the fixed tables of compressed-stream
// extensions that archive and output names are checked against.
#pragma once

#include <array>
#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brosk {

using ExtensionTable = std::array<std::string_view, 7>;

// Names of TAR archives compressed as one stream.
inline constexpr ExtensionTable compressed_tar_extensions{"tgz", "tbz", "tbz2", "txz", "tlz", "tzst", "tlz4"};
// Names of single compressed files.
inline constexpr ExtensionTable single_stream_extensions{"gz", "bz2", "xz", "lzma", "lz", "zst", "lz4"};

// The ASCII-lower-cased text after the last "." of the file name (the last component of `name`).
// Nothing when the file name has no ".", when its only "." is its first character (".profile"), for
// "." and "..", and when the extension is not valid UTF-8. "x." gives an empty text. Thread-safe.
std::optional<std::string> lower_extension(std::string_view name);
// The same for a path (only an exact std::filesystem::path picks this form, so texts never convert).
template <class P>
  requires std::same_as<P, std::filesystem::path>
std::optional<std::string> lower_extension(const P& name) {
  return lower_extension(std::string_view(name.filename().native()));
}

// Whether `text` equals one entry of `table`, byte for byte.
bool is_one_of(std::string_view text, const ExtensionTable& table);

}  // namespace brosk
