// The 7z header database as the reader uses it: pack streams, folders (coders, bindings, sizes, CRCs),
// sub-streams and entries, parsed from header bytes with every count and size checked against what
// the bytes and the archive can hold before anything is allocated for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/sevenzip/sevenzip_error.hpp"

namespace brosk::sevenzip {

struct Coder {
  std::vector<std::uint8_t> id;
  std::uint32_t inputs = 1;  // packed side; every coder has one unpacked output
  std::vector<std::uint8_t> properties;
};

// A folder: one chain (or graph) of coders whose one unbound output is the folder's data.
struct Folder {
  std::vector<Coder> coders;
  std::vector<std::uint32_t> input_source;  // per folder-wide coder input: the output feeding it, or packed_source
  std::vector<std::uint32_t> packed_inputs;  // folder-wide input of each of the folder's pack streams, in order
  std::vector<std::uint64_t> unpack_sizes;   // per coder (= per output)
  std::uint32_t main_coder = 0;              // the coder whose output is the folder's data
  std::size_t first_pack_stream = 0;         // index of its first pack stream in the archive
  std::optional<std::uint32_t> crc;
  std::uint32_t substreams = 1;

  static constexpr std::uint32_t packed_source = 0xFFFFFFFF;
  std::uint64_t unpack_size() const { return unpack_sizes[main_coder]; }
  // The folder-wide index of coder c's first input.
  std::uint32_t first_input(std::uint32_t c) const;
};

struct StreamsInfo {
  std::uint64_t pack_pos = 0;                 // from the end of the signature header
  std::vector<std::uint64_t> pack_offsets;    // absolute offsets in the archive
  std::vector<std::uint64_t> pack_sizes;
  std::vector<Folder> folders;
  std::vector<std::uint64_t> substream_sizes;                // all folders' sub-streams, in order
  std::vector<std::optional<std::uint32_t>> substream_crcs;  // the same order
};

struct Entry {
  std::string name;  // UTF-8, an unpaired surrogate as U+FFFD
  bool has_stream = false;
  bool is_dir = false;
  bool is_anti = false;
  std::optional<std::uint64_t> mtime;  // 100-ns units since 1601 UTC
  std::optional<std::uint32_t> attributes;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc;
  std::uint32_t folder = 0;      // with a stream: its folder
};

struct Header {
  StreamsInfo streams;
  std::vector<Entry> entries;
};

// Limits the parse checks against: the header's own bytes, and where pack data may lie.
struct ParseBounds {
  std::uint64_t data_end = 0;  // absolute offset where the pack streams must end (the header's start)
};

// The streams info that follows encoded_header_id (the header's own packed form). `bytes` starts after the
// encoded_header_id byte.
SevenZipResult<StreamsInfo> parse_encoded_header(std::span<const std::uint8_t> bytes, const ParseBounds& bounds);

// A plain header; `bytes` starts after the header_id byte.
SevenZipResult<Header> parse_header(std::span<const std::uint8_t> bytes, const ParseBounds& bounds);

}  // namespace brosk::sevenzip
