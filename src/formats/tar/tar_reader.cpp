/*
 * Walks a TAR stream strictly forward, alternating between header blocks and entry data. A call
 * for the next entry drops what is left of the current one, gathers long-name and pax records
 * until another kind of header comes, then sets the two counters for that entry's data and
 * padding. The data reader and the skipping draw on the same source and counters, so an entry's
 * data must be read before the next entry is asked for.
 */
#include "formats/tar/tar_reader.hpp"

#include <algorithm>

#include "formats/tar/pax_records.hpp"
#include "formats/tar/tar_header.hpp"

namespace brosk {
namespace {

using tar::Block;
using tar::block_size;

constexpr std::size_t skip_chunk = 64 * 1024;

// For 1000 bytes, 512 - 488 = 24; the outer remainder turns 512 into 0 for an exact multiple such
// as 1024.
std::uint64_t padding_after(std::uint64_t size) { return (block_size - size % block_size) % block_size; }

std::unexpected<IoError> short_block() { return io_fail(IoErrorKind::InvalidData, "failed to read entire block"); }

TarEntryKind kind_of(std::uint8_t type, const std::string& path, bool sparse) {
  if (sparse) return TarEntryKind::Other;
  switch (type) {
    case '0':
    case 0:
      // Old archives mark folders only by the trailing slash of a file entry's name.
      return path.ends_with('/') ? TarEntryKind::Directory : TarEntryKind::File;
    case '5':
      return TarEntryKind::Directory;
    default:
      return TarEntryKind::Other;
  }
}

}  // namespace

IoResult<std::size_t> TarReader::EntryData::read(std::span<std::uint8_t> buf) {
  TarReader& r = owner_;
  if (r.remaining_ == 0 || buf.empty()) return 0;
  // Capped at the entry's remaining bytes, so a larger buffer never receives padding or the next
  // header.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), r.remaining_));
  auto n = r.source_.read(buf.first(want));
  if (!n) return n;
  // Lowered by what was really read, not by what was asked for, so skip_rest() starts exactly
  // where the caller stopped.
  r.remaining_ -= *n;
  return n;
}

IoResult<bool> TarReader::read_block(std::span<std::uint8_t> block) {
  auto n = read_full(source_, block);
  if (!n) return std::unexpected(std::move(n).error());
  // No byte at all is an end on a block boundary, which the caller judges; 1 to 511 bytes are a
  // torn block and an error.
  if (*n == 0) return false;
  if (*n < block.size()) return short_block();
  return true;
}

IoResult<void> TarReader::skip(std::uint64_t count) {
  if (count == 0) return {};
  if (scratch_.empty()) scratch_.resize(skip_chunk);
  while (count > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch_.size()));
    auto n = source_.read(std::span(scratch_).first(want));
    if (!n) {
      // An interrupted read is simply tried again with the count unchanged.
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) return io_fail(IoErrorKind::InvalidData, "unexpected EOF during skip");
    count -= *n;
  }
  return {};
}

IoResult<void> TarReader::skip_rest() {
  // Cleared first: after a failure the reader is not resumed, and the counts must not double.
  const std::uint64_t count = remaining_;
  const std::uint64_t padding = padding_;
  remaining_ = 0;
  padding_ = 0;
  BROSK_TRY(skip(count));
  return skip(padding);
}

IoResult<std::string> TarReader::read_record(std::uint64_t size) {
  // Checked before the cast and the allocation below, since the size comes straight from the
  // header and can be any 64-bit value.
  if (size > tar_record_cap)
    return io_fail(IoErrorKind::InvalidData, "TAR long name or pax record larger than 1 MiB");
  std::string record(static_cast<std::size_t>(size), '\0');
  auto bytes = std::span(reinterpret_cast<std::uint8_t*>(record.data()), record.size());
  auto n = read_full(source_, bytes);
  if (!n) return std::unexpected(std::move(n).error());
  if (*n < bytes.size()) return short_block();
  // Records are padded to whole blocks like entry data; without this the next header would be read
  // from the wrong place.
  BROSK_TRY(skip(padding_after(size)));
  return record;
}

IoResult<std::optional<TarEntry>> TarReader::next() {
  if (done_) return std::nullopt;
  BROSK_TRY(skip_rest());

  std::optional<std::string> long_name;
  // Both overrides live for one call, so they reach only the entry this call returns; several pax
  // headers before it add up.
  tar::PaxOverrides pax;
  Block block{};
  for (;;) {
    auto got = read_block(block);
    if (!got) return std::unexpected(std::move(got).error());
    // The zero test must come before the checksum test: an all-zero block has no checksum digits
    // and would be reported as a mismatch.
    if (!*got || tar::is_zero_block(block)) {
      done_ = true;
      return std::nullopt;
    }
    if (!tar::checksum_matches(block)) return io_fail(IoErrorKind::InvalidData, "TAR header checksum mismatch");
    const auto size = tar::parse_size(tar::field(block, tar::size_field));
    if (!size) return io_fail(IoErrorKind::InvalidData, "invalid size in TAR header");
    const std::uint8_t type = block[tar::type_offset];

    if (type == 'L' || type == 'K') {
      auto record = read_record(*size);
      if (!record) return std::unexpected(std::move(record).error());
      // Only the name matters; a long link target is read to keep the walk in step, then dropped.
      if (type == 'L') long_name = record->substr(0, record->find('\0'));
      continue;
    }
    if (type == 'x') {
      auto record = read_record(*size);
      if (!record) return std::unexpected(std::move(record).error());
      BROSK_TRY(tar::parse_pax_records(*record, pax));
      continue;
    }
    if (type == 'S' && block[tar::gnu_is_extended_offset] != 0) {
      // Further sparse-map blocks sit between the header and the data; the data size excludes them.
      Block extension{};
      // The header's flag already promises one extension block, so the first is read before any
      // flag in an extension is looked at.
      do {
        auto ext = read_block(extension);
        if (!ext) return std::unexpected(std::move(ext).error());
        if (!*ext) return short_block();
      } while (extension[tar::sparse_ext_is_extended_offset] != 0);
    }

    TarEntry entry;
    entry.path = pax.path ? std::move(*pax.path) : long_name ? std::move(*long_name) : tar::header_name(block);
    entry.type = type;
    entry.size = pax.size.value_or(*size);
    // Needs the path settled above: a trailing "/" may stand only in the long name or pax path.
    entry.kind = kind_of(type, entry.path, pax.sparse);
    entry.mtime = tar::parse_mtime(tar::field(block, tar::mtime_field));
    // Both counts follow the overridden size: a pax size of 1000 over a header field of 0 gives
    // 1000 and 24.
    remaining_ = entry.size;
    padding_ = padding_after(entry.size);
    return entry;
  }
}

}  // namespace brosk
