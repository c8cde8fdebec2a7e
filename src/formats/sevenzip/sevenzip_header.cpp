/*
 * Parses header bytes into the streams, folders and entries of an archive. Reading goes through
 * Cursor, which remembers running out of bytes, so the parsers can read several values and test
 * failed() afterwards. The sections build on each other: pack info gives offsets, unpack info
 * gives the folders that draw on those pack streams, sub-stream info cuts each folder's output
 * into pieces, and files info deals the pieces out to entries in order. Counts are held against
 * the bytes left before vectors are sized by them, so a tiny header cannot ask for huge ones.
 */
#include "formats/sevenzip/sevenzip_header.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/result.hpp"

#include "platform/utf16.hpp"

namespace brosk::sevenzip {
namespace {

enum Property : std::uint8_t {
  // Cursor also yields 0 once it has run out, so loops over ids stop on truncated input as if at a
  // real end. They therefore need a failed() test after the loop, here or in the caller.
  end_id = 0x00,
  archive_properties = 0x02,
  additional_streams_info = 0x03,
  main_streams_info = 0x04,
  files_info = 0x05,
  pack_info = 0x06,
  unpack_info = 0x07,
  sub_streams_info = 0x08,
  size_id = 0x09,
  crc_id = 0x0A,
  folder_id = 0x0B,
  coders_unpack_size = 0x0C,
  num_unpack_stream = 0x0D,
  empty_stream_id = 0x0E,
  empty_file_id = 0x0F,
  anti_id = 0x10,
  name_id = 0x11,
  m_time = 0x14,
  win_attributes = 0x15,
};

constexpr std::uint32_t max_coders = 64;
// Applied to a single coder and again to the folder's total, which keeps the sum far from
// overflowing and the searches over inputs short.
constexpr std::uint32_t max_coder_inputs = 64;

SevenZipError damaged(std::string_view what) { return SevenZipError::other(fmt::format("damaged header ({})", what)); }

// Reads header bytes; running past the end makes it fail once and for all, after which it yields zeros.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool failed() const { return failed_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  std::uint8_t byte() {
    if (pos_ >= bytes_.size()) {
      failed_ = true;
      return 0;
    }
    return bytes_[pos_++];
  }
  // The leading one bits of the first byte tell how many little-endian bytes follow, and the bits
  // below the first zero become the top of the value. So 05 is 5, and 81 02 is 0x02 plus 1 << 8,
  // or 258. With FF the loop runs through and eight whole bytes follow.
  std::uint64_t number() {
    const std::uint8_t first = byte();
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & (0x80u >> i)) == 0) return value | (std::uint64_t{first & ((1u << (7 - i)) - 1)} << (8 * i));
      value |= std::uint64_t{byte()} << (8 * i);
    }
    return value;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return v;
  }
  // The result is a view into the header bytes, not a copy. The length is compared in 64 bits
  // before it is narrowed, and a failure moves to the end so that later reads yield zeros.
  std::span<const std::uint8_t> take(std::uint64_t n) {
    if (n > remaining()) {
      failed_ = true;
      pos_ = bytes_.size();
      return {};
    }
    const auto part = bytes_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return part;
  }
  // A count of items that each take at least `min_bytes` bytes (a bit for min_bytes 0): refused when
  // the rest of the header could not hold them.
  std::optional<std::uint64_t> count(unsigned min_bytes = 1) {
    const std::uint64_t n = number();
    // Dividing the bytes left avoids the overflow that multiplying n could cause: with 10 bytes
    // left and 3 per item, at most 3 items pass.
    const std::uint64_t room = min_bytes == 0 ? std::uint64_t{remaining()} * 8 : remaining() / min_bytes;
    if (failed_ || n > room) {
      failed_ = true;
      return std::nullopt;
    }
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The highest bit of a byte comes first, and unused low bits of the last byte are dropped: 10
// items take two bytes. Running out gives false bits, so the caller has to test failed().
std::vector<bool> read_bits(Cursor& in, std::size_t n) {
  std::vector<bool> bits(n);
  std::uint8_t mask = 0, byte = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask == 0) {
      byte = in.byte();
      mask = 0x80;
    }
    bits[i] = (byte & mask) != 0;
    mask >>= 1;
  }
  return bits;
}

// "all defined" byte, then the vector when not.
std::vector<bool> read_defined(Cursor& in, std::size_t n) {
  // A nonzero byte stands for n set bits, and no vector follows it.
  if (in.byte() != 0) return std::vector<bool>(n, true);
  return read_bits(in, n);
}

SevenZipResult<std::vector<std::optional<std::uint32_t>>> read_digests(Cursor& in, std::size_t n) {
  // Bounds n before the vectors are made, counting one bit per item; a list too short for its CRCs
  // is caught by the failed() test below.
  if (n > in.remaining() * 8) return std::unexpected(damaged("digests"));
  const auto defined = read_defined(in, n);
  std::vector<std::optional<std::uint32_t>> crcs(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Items without a digest take no bytes in the list and stay nullopt.
    if (defined[i]) crcs[i] = in.u32();
  }
  if (in.failed()) return std::unexpected(damaged("digests"));
  return crcs;
}

bool add_checked(std::uint64_t& sum, std::uint64_t v) {
  // Compares with the room left instead of adding first, since the unsigned sum would wrap
  // silently; on failure sum is unchanged.
  if (v > UINT64_MAX - sum) return false;
  sum += v;
  return true;
}

SevenZipResult<void> read_pack_info(Cursor& in, StreamsInfo& s, const ParseBounds& bounds) {
  s.pack_pos = in.number();
  // A stream takes at least one byte for its size, which bounds the count.
  const auto count = in.count();
  if (!count) return std::unexpected(damaged("pack streams"));
  // Pack positions count from the end of the 32-byte signature header, while pack_offsets count
  // from the start of the archive. With pack_pos 0 and sizes 100 and 50, the offsets are 32 and
  // 132.
  std::uint64_t offset = 32;
  if (!add_checked(offset, s.pack_pos)) return std::unexpected(damaged("pack position"));
  for (std::uint8_t id = in.byte(); id != end_id; id = in.byte()) {
    if (in.failed()) return std::unexpected(damaged("pack info"));
    if (id == size_id) {
      s.pack_sizes.clear();
      s.pack_offsets.clear();
      for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t size = in.number();
        s.pack_offsets.push_back(offset);
        s.pack_sizes.push_back(size);
        // After the addition offset is the end of this stream and the start of the next, so the
        // test keeps the whole stream within the data.
        if (!add_checked(offset, size) || offset > bounds.data_end) return std::unexpected(damaged("pack sizes"));
      }
    } else if (id == crc_id) {
      // The digests are dropped but must be parsed, since no length is stored by which to step
      // over them.
      auto crcs = read_digests(in, *count);  // pack stream digests: not needed to read the data
      if (!crcs) return std::unexpected(std::move(crcs).error());
    } else {
      return std::unexpected(damaged("pack info"));
    }
  }
  // A missing size list leaves pack_sizes empty, which is accepted only for a count of 0.
  if (in.failed() || s.pack_sizes.size() != *count) return std::unexpected(damaged("pack info"));
  return {};
}

SevenZipResult<Folder> read_folder(Cursor& in) {
  Folder f;
  // A coder takes at least its flags byte here and one byte for its unpack size further on.
  const auto coders = in.count(2);
  if (!coders || *coders == 0 || *coders > max_coders) return std::unexpected(damaged("coders"));
  std::uint32_t total_inputs = 0;
  for (std::uint64_t i = 0; i < *coders; ++i) {
    const std::uint8_t flags = in.byte();
    if ((flags & 0xC0) != 0) return std::unexpected(SevenZipError::other("unsupported coder form"));
    Coder c;
    // The low four bits of the flags are the id length, so ids have 0 to 15 bytes.
    const auto id = in.take(flags & 0x0F);
    c.id.assign(id.begin(), id.end());
    if ((flags & 0x10) != 0) {
      const std::uint64_t inputs = in.number();
      const std::uint64_t outputs = in.number();
      if (inputs == 0 || inputs > max_coder_inputs) return std::unexpected(damaged("coder streams"));
      // With one output per coder, an output number is also a coder number; input_source,
      // output_bound and main_coder rely on that.
      if (outputs != 1) return std::unexpected(SevenZipError::other("unsupported coder with several outputs"));
      c.inputs = static_cast<std::uint32_t>(inputs);
    }
    if ((flags & 0x20) != 0) {
      const auto props = in.take(in.number());
      c.properties.assign(props.begin(), props.end());
    }
    if (in.failed()) return std::unexpected(damaged("coders"));
    total_inputs += c.inputs;
    if (total_inputs > max_coder_inputs) return std::unexpected(damaged("coder streams"));
    f.coders.push_back(std::move(c));
  }
  const auto outputs = static_cast<std::uint32_t>(f.coders.size());
  f.input_source.assign(total_inputs, Folder::packed_source);
  std::vector<bool> output_bound(outputs, false);
  // Each output but the main one feeds an input, which makes one binding fewer than there are
  // coders.
  for (std::uint32_t b = 0; b + 1 < outputs; ++b) {
    const std::uint64_t input = in.number();
    const std::uint64_t output = in.number();
    // An input may have one source and an output one consumer, so a repeated number on either side
    // is refused.
    if (in.failed() || input >= total_inputs || output >= outputs || f.input_source[input] != Folder::packed_source ||
        output_bound[output]) {
      return std::unexpected(damaged("bindings"));
    }
    f.input_source[input] = static_cast<std::uint32_t>(output);
    output_bound[output] = true;
  }
  // Cannot wrap, since each binding used up a different input. A four-input coder fed by three
  // one-input coders has 7 inputs and 3 bindings, which leaves 4 pack streams.
  const std::uint32_t packed = total_inputs - (outputs - 1);
  if (packed == 0) return std::unexpected(damaged("bindings"));
  // A single pack stream is not listed in the header; it belongs to the one input left unbound.
  if (packed == 1) {
    for (std::uint32_t i = 0; i < total_inputs; ++i) {
      if (f.input_source[i] == Folder::packed_source) f.packed_inputs.push_back(i);
    }
  } else {
    // The order of this list is the order of the folder's pack streams, so it must be kept as
    // read.
    for (std::uint32_t i = 0; i < packed; ++i) {
      const std::uint64_t input = in.number();
      if (in.failed() || input >= total_inputs || f.input_source[input] != Folder::packed_source ||
          std::find(f.packed_inputs.begin(), f.packed_inputs.end(), input) != f.packed_inputs.end()) {
        return std::unexpected(damaged("packed streams"));
      }
      f.packed_inputs.push_back(static_cast<std::uint32_t>(input));
    }
  }
  if (f.packed_inputs.size() != packed) return std::unexpected(damaged("packed streams"));
  std::uint32_t unbound = 0, mains = 0;
  for (std::uint32_t o = 0; o < outputs; ++o) {
    if (!output_bound[o]) {
      unbound = o;
      ++mains;
    }
  }
  if (mains != 1) return std::unexpected(damaged("bindings"));
  // The output that no input consumes is the folder's data, and decoding starts from its coder.
  f.main_coder = unbound;
  // Every coder must be reached from the main one exactly once: no cycles, nothing left over.
  std::vector<int> seen(outputs, 0);
  std::vector<std::uint32_t> stack{unbound};
  std::uint32_t reached = 0;
  while (!stack.empty()) {
    const std::uint32_t c = stack.back();
    stack.pop_back();
    if (seen[c]++ != 0) return std::unexpected(damaged("bindings"));
    ++reached;
    const std::uint32_t first = f.first_input(c);
    for (std::uint32_t k = 0; k < f.coders[c].inputs; ++k) {
      if (f.input_source[first + k] != Folder::packed_source) stack.push_back(f.input_source[first + k]);
    }
  }
  // Coders bound in a ring apart from the main one are never visited: with coder 0 as the main one
  // and 1 and 2 feeding each other, reached is 1 of 3. Builder::coder_output recurses without a
  // check of its own and depends on this.
  if (reached != outputs) return std::unexpected(damaged("bindings"));
  return f;
}

SevenZipResult<void> read_unpack_info(Cursor& in, StreamsInfo& s) {
  if (in.byte() != folder_id) return std::unexpected(damaged("folders"));
  // Three bytes at least: the number of coders, the flags of one coder and its unpack size.
  const auto count = in.count(3);
  if (!count) return std::unexpected(damaged("folders"));
  if (in.byte() != 0) return std::unexpected(SevenZipError::other("unsupported external folders"));
  std::size_t pack = 0;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto folder = read_folder(in);
    if (!folder) return std::unexpected(std::move(folder).error());
    // Folders take consecutive runs of pack streams: if the first uses 1 and the second 4, the
    // second starts at 1 and pack ends at 5.
    folder->first_pack_stream = pack;
    pack += folder->packed_inputs.size();
    s.folders.push_back(std::move(*folder));
  }
  // Builder::coder_output indexes the pack streams without a check and relies on this one. It also
  // means pack info has to come before folders that use it.
  if (pack > s.pack_sizes.size()) return std::unexpected(damaged("folders use more pack streams than there are"));
  if (in.byte() != coders_unpack_size) return std::unexpected(damaged("unpack sizes"));
  for (Folder& f : s.folders) {
    // The sizes of the folders follow each other without separators, one for each coder in coder
    // order, so the folders must be complete before this loop.
    for (std::size_t c = 0; c < f.coders.size(); ++c) f.unpack_sizes.push_back(in.number());
  }
  for (std::uint8_t id = in.byte(); id != end_id; id = in.byte()) {
    if (in.failed() || id != crc_id) return std::unexpected(damaged("unpack info"));
    auto crcs = read_digests(in, s.folders.size());
    if (!crcs) return std::unexpected(std::move(crcs).error());
    for (std::size_t i = 0; i < s.folders.size(); ++i) s.folders[i].crc = (*crcs)[i];
  }
  if (in.failed()) return std::unexpected(damaged("unpack info"));
  return {};
}

// Appends a size and a CRC slot for each sub-stream in folder order, so that both lists share one
// index. Folders must have been read before.
SevenZipResult<void> read_substreams(Cursor& in, StreamsInfo& s) {
  std::uint8_t id = in.byte();
  if (id == num_unpack_stream) {
    for (Folder& f : s.folders) {
      const std::uint64_t n = in.number();
      // Each sub-stream but a folder's last needs at least a byte for its size.
      if (in.failed() || n > std::uint64_t{in.remaining()} + 1) return std::unexpected(damaged("sub-streams"));
      f.substreams = static_cast<std::uint32_t>(n);
    }
    id = in.byte();
  }
  const bool sizes_given = id == size_id;
  for (const Folder& f : s.folders) {
    if (f.substreams == 0) continue;
    std::uint64_t sum = 0;
    // The size of a folder's last sub-stream is not stored. A folder of 100 bytes with three
    // sub-streams lists 30 and 50, and the last gets 20.
    for (std::uint32_t k = 0; k + 1 < f.substreams; ++k) {
      if (!sizes_given) return std::unexpected(damaged("sub-stream sizes"));
      const std::uint64_t size = in.number();
      // Keeping the sum within the folder's size also keeps the subtraction below from wrapping.
      if (in.failed() || !add_checked(sum, size) || sum > f.unpack_size()) {
        return std::unexpected(damaged("sub-stream sizes"));
      }
      s.substream_sizes.push_back(size);
    }
    s.substream_sizes.push_back(f.unpack_size() - sum);
  }
  // Without a size list, id already holds the next property, and reading another byte would skip
  // it.
  if (sizes_given) id = in.byte();

  // Folders with one sub-stream and a folder CRC give that CRC; the others' come next, in order.
  std::size_t unknown = 0;
  for (const Folder& f : s.folders) {
    // This test must match the one in the loop that hands out the CRCs, or the listed values would
    // go to the wrong sub-streams.
    if (!(f.substreams == 1 && f.crc)) unknown += f.substreams;
  }
  std::vector<std::optional<std::uint32_t>> listed;
  while (id != end_id) {
    if (in.failed() || id != crc_id) return std::unexpected(damaged("sub-stream info"));
    auto crcs = read_digests(in, unknown);
    if (!crcs) return std::unexpected(std::move(crcs).error());
    listed = std::move(*crcs);
    id = in.byte();
  }
  std::size_t next = 0;
  for (const Folder& f : s.folders) {
    if (f.substreams == 1 && f.crc) {
      s.substream_crcs.push_back(f.crc);
      continue;
    }
    for (std::uint32_t k = 0; k < f.substreams; ++k, ++next) {
      // With no digest list, listed is empty and these sub-streams have no CRC.
      s.substream_crcs.push_back(next < listed.size() ? listed[next] : std::nullopt);
    }
  }
  // Running out of bytes also ends the id loop without an error; read_streams_info then fails on
  // its next byte and reports it.
  return {};
}

SevenZipResult<StreamsInfo> read_streams_info(Cursor& in, const ParseBounds& bounds) {
  StreamsInfo s;
  bool substreams_read = false;
  for (std::uint8_t id = in.byte(); id != end_id; id = in.byte()) {
    if (in.failed()) return std::unexpected(damaged("streams info"));
    SevenZipResult<void> ok;
    switch (id) {
      case pack_info: ok = read_pack_info(in, s, bounds); break;
      case unpack_info: ok = read_unpack_info(in, s); break;
      case sub_streams_info:
        // Sub-stream info is read folder by folder, so it has to follow unpack info.
        if (s.folders.empty()) return std::unexpected(damaged("sub-streams without folders"));
        ok = read_substreams(in, s);
        substreams_read = true;
        break;
      default: return std::unexpected(damaged("streams info"));
    }
    if (!ok) return std::unexpected(std::move(ok).error());
  }
  if (in.failed()) return std::unexpected(damaged("streams info"));
  // Without a sub-stream section a folder's whole output is one stream, with the folder's own size
  // and CRC.
  if (!substreams_read) {
    for (const Folder& f : s.folders) {
      s.substream_sizes.push_back(f.unpack_size());
      s.substream_crcs.push_back(f.crc);
    }
  }
  return s;
}

// Joins byte pairs low byte first, whatever the byte order of the machine: 41 00 becomes U+0041.
// An odd last byte is ignored.
std::string utf16le_name(std::span<const std::uint8_t> units) {
  std::u16string text;
  text.reserve(units.size() / 2);
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) text.push_back(static_cast<char16_t>(units[i] | (units[i + 1] << 8)));
  return utf16_to_utf8(text);
}

SevenZipResult<void> read_files_info(Cursor& in, Header& h) {
  // Taken from the streams already in h, so the main streams must be parsed first.
  const std::size_t streams = h.streams.substream_sizes.size();
  const std::uint64_t n = in.number();
  // A file without a stream takes at least a bit of the empty-stream vector; with one, a sub-stream.
  if (in.failed() || n > std::uint64_t{in.remaining()} * 8 + streams) return std::unexpected(damaged("entries"));
  std::vector<bool> empty_stream(n, false), empty_file, anti;
  std::size_t empties = 0;
  std::vector<std::string> names;
  std::vector<std::optional<std::uint64_t>> mtimes(n);
  std::vector<std::optional<std::uint32_t>> attributes(n);
  for (;;) {
    const std::uint64_t type = in.number();
    if (type == end_id || in.failed()) break;
    const std::uint64_t size = in.number();
    // The property gets a cursor over just its own bytes, so it cannot read into the next one, and
    // unknown types are skipped by their size.
    Cursor prop(in.take(size));
    if (in.failed()) return std::unexpected(damaged("entry properties"));
    switch (type) {
      case empty_stream_id:
        empty_stream = read_bits(prop, n);
        // The empty-file and anti vectors hold one bit for each entry without a stream, not for
        // each entry, so this count must be known before they are read.
        empties = static_cast<std::size_t>(std::count(empty_stream.begin(), empty_stream.end(), true));
        empty_file.assign(empties, false);
        anti.assign(empties, false);
        break;
      case empty_file_id: empty_file = read_bits(prop, empties); break;
      case anti_id: anti = read_bits(prop, empties); break;
      case name_id: {
        if (prop.byte() != 0) return std::unexpected(SevenZipError::other("unsupported external names"));
        const auto all = prop.take(prop.remaining());
        std::size_t start = 0;
        // Steps by whole code units, so zero bytes from two neighbours do not end a name: U+0041
        // U+0100 is 41 00 00 01 and has no terminator in it.
        for (std::size_t i = 0; i + 1 < all.size() && names.size() < n; i += 2) {
          if (all[i] == 0 && all[i + 1] == 0) {
            names.push_back(utf16le_name(all.subspan(start, i - start)));
            start = i + 2;
          }
        }
        // Too few names are refused, while bytes after the nth name are ignored.
        if (names.size() != n) return std::unexpected(damaged("names"));
        break;
      }
      case m_time: {
        const auto defined = read_defined(prop, n);
        if (prop.byte() != 0) return std::unexpected(SevenZipError::other("unsupported external times"));
        for (std::size_t i = 0; i < n; ++i) {
          // Entries marked as undefined take no bytes here, so their time stays nullopt.
          if (defined[i]) mtimes[i] = prop.u64();
        }
        break;
      }
      case win_attributes: {
        const auto defined = read_defined(prop, n);
        if (prop.byte() != 0) return std::unexpected(SevenZipError::other("unsupported external attributes"));
        for (std::size_t i = 0; i < n; ++i) {
          if (defined[i]) attributes[i] = prop.u32();
        }
        break;
      }
      default: break;  // other times, comments, start positions, padding: not needed
    }
    // Catches the short reads of the cases above, which store zeros or false bits without testing
    // for them.
    if (prop.failed()) return std::unexpected(damaged("entry properties"));
  }
  if (in.failed()) return std::unexpected(damaged("entries"));
  // Makes the entries with a stream exactly as many as the sub-streams, so stream_index stays in
  // range below.
  if (n - empties != streams) return std::unexpected(damaged("entries and streams do not match"));

  h.entries.resize(n);
  std::size_t empty_index = 0, stream_index = 0, folder = 0, left_in_folder = 0;
  const auto& folders = h.streams.folders;
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = h.entries[i];
    if (i < names.size()) e.name = std::move(names[i]);
    e.mtime = mtimes[i];
    e.attributes = attributes[i];
    e.has_stream = !empty_stream[i];
    if (!e.has_stream) {
      // An entry without a stream is a directory unless its empty-file bit is set; empty_index
      // counts these entries alone, as the bits do.
      e.is_dir = !empty_file[empty_index];
      e.is_anti = anti[empty_index];
      ++empty_index;
      continue;
    }
    // Steps over folders without sub-streams. If three folders have 2, 0 and 1, the entries with
    // streams get folders 0, 0 and 2.
    while (left_in_folder == 0) {
      if (folder >= folders.size()) return std::unexpected(damaged("entries and streams do not match"));
      left_in_folder = folders[folder].substreams;
      if (left_in_folder == 0) ++folder;
    }
    e.folder = static_cast<std::uint32_t>(folder);
    e.size = h.streams.substream_sizes[stream_index];
    e.crc = h.streams.substream_crcs[stream_index];
    ++stream_index;
    // Moves on once the folder's last sub-stream is given out, and the loop above then loads the
    // next folder's count.
    if (--left_in_folder == 0) ++folder;
  }
  return {};
}

}  // namespace

// The inputs of a folder are numbered straight through its coders: with 4, 1 and 1 inputs, coder 2
// starts at 5.
std::uint32_t Folder::first_input(std::uint32_t c) const {
  std::uint32_t first = 0;
  for (std::uint32_t k = 0; k < c; ++k) first += coders[k].inputs;
  return first;
}

// The bytes must start at the first section id, since a leading id for the encoded header would be
// refused. Bytes after the end mark are not looked at.
SevenZipResult<StreamsInfo> parse_encoded_header(std::span<const std::uint8_t> bytes, const ParseBounds& bounds) {
  Cursor in(bytes);
  return read_streams_info(in, bounds);
}

// The sections are optional but come in a fixed order: each test either consumes its section and
// reads the next id, or leaves id for the next test. The bytes must start after the id that
// announces the header.
SevenZipResult<Header> parse_header(std::span<const std::uint8_t> bytes, const ParseBounds& bounds) {
  Cursor in(bytes);
  Header h;
  std::uint8_t id = in.byte();
  if (id == archive_properties) {
    for (;;) {
      const std::uint64_t type = in.number();
      // Running out of bytes ends this loop too; the final failed() test turns that into an error.
      if (type == 0 || in.failed()) break;
      in.take(in.number());
    }
    id = in.byte();
  }
  if (id == additional_streams_info) {
    auto extra = read_streams_info(in, bounds);  // not used by any writer we know; read past it
    if (!extra) return std::unexpected(std::move(extra).error());
    id = in.byte();
  }
  if (id == main_streams_info) {
    auto streams = read_streams_info(in, bounds);
    if (!streams) return std::unexpected(std::move(streams).error());
    h.streams = std::move(*streams);
    id = in.byte();
  }
  if (id == files_info) {
    // Needs h.streams to be filled, since the entries are matched to its sub-streams; without main
    // streams, just entries without data are accepted.
    BROSK_TRY(read_files_info(in, h));
    id = in.byte();
  } else if (!h.streams.substream_sizes.empty()) {
    return std::unexpected(damaged("streams without entries"));
  }
  // The failed() test is needed because a read past the end gives 0, the same value as end_id.
  if (in.failed() || id != end_id) return std::unexpected(damaged("end of header"));
  return h;
}

}  // namespace brosk::sevenzip
