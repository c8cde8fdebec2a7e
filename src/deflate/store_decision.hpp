// Whether a file is compressed or stored: by its extension first, then, for files of 1 MiB or more, by
// how well three samples of it compress.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/io.hpp"
#include "deflate/deflate_compressor.hpp"

namespace brosk {

inline constexpr std::size_t sample_size = 65536;
inline constexpr std::uint64_t sample_threshold = 1 << 20;

// Files with these extensions are already compressed and always stored (compared ignoring ASCII case).
inline constexpr std::array<std::string_view, 47> stored_extensions{
    "zip",  "klna", "7z",   "rar",  "gz",   "tgz",  "bz2",  "xz",   "zst",  "lz4",   "cab",  "jpg",
    "jpeg", "png",  "gif",  "webp", "heic", "avif", "jxl",  "mp3",  "aac",  "m4a",   "ogg",  "opus",
    "flac", "mp4",  "m4v",  "mkv",  "webm", "avi",  "mov",  "wmv",  "docx", "xlsx",  "pptx", "odt",
    "ods",  "odp",  "epub", "jar",  "apk",  "msi",  "appx", "msix", "nupkg", "woff", "woff2"};

// Equal when ASCII letters are folded to one case; every other byte compares exactly.
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// Whether the last component of an entry name ("/" or "\" between components) has an extension of
// stored_extensions. A component whose only "." is its first character, and "..", have none.
bool has_stored_extension(std::string_view entry_name);

enum class StoreDecision : std::uint8_t { Store, Deflate, Sample };

// The decision for one file by its entry name and recorded size (the size when the list was made):
// Store for an empty file and a stored extension, Deflate below 1 MiB, otherwise Sample.
StoreDecision decide_by_name_and_size(std::string_view entry_name, std::uint64_t size);

// Whether samples of in_total bytes that compressed to out_total bytes favour deflating: no sample at
// all, or 98 % or less.
bool samples_say_deflate(std::uint64_t in_total, std::uint64_t out_total);

// The Sample decision: compresses 64 KiB samples at offsets 0, size/2 - 64 KiB and size - 64 KiB with
// `sampler` (a level-1 compressor) and returns true (deflate) when together they shrink to 98 % or
// less, or when no sample could be read (a file that shrank since it was listed). Moves the position
// and leaves it at 0. A seek, read or compression error otherwise.
IoResult<bool> samples_shrink(SeekReader& file, std::uint64_t size, DeflateCompressor& sampler);

}  // namespace brosk
