#include "unzip_stream/entry_data.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "core/bytes.hpp"

namespace brosk {
namespace {

// The values an entry's data is checked against at its end.
struct Expected {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
};

ArchiveResult copy_stored(StreamInput& input, std::uint64_t size, EntrySink& sink) {
  for (std::uint64_t due = size; due > 0;) {
    if (!input.fill(1)) return std::unexpected(unexpected_structure_error());
    const auto bytes = input.available();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), due));
    BROSK_TRY(sink.write(bytes.first(n)));
    input.consume(n);
    due -= n;
  }
  return {};
}

// The first position p in [from, to) where a signature may start (every one starts with 'P') and
// `holds(p)`, or to.
template <class Holds>
std::size_t scan_signatures(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to, Holds holds) {
  for (std::size_t p = from; p < to; ++p) {
    const void* hit = std::memchr(bytes.data() + p, 0x50, to - p);
    if (hit == nullptr) return to;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
    if (holds(p)) return p;
  }
  return to;
}

// The first position p < limit where the descriptor signature starts in bytes (which hold at least
// limit + 3 bytes), or limit.
std::size_t find_signature(std::span<const std::uint8_t> bytes, std::size_t limit) {
  return scan_signatures(bytes, 0, limit,
                         [&](std::size_t p) { return load_le32(bytes, p) == zip_descriptor_signature; });
}

std::uint64_t load_size(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  return width == 8 ? load_le64(bytes, at) : load_le32(bytes, at);
}

// Stored data has no length of its own: it ends at the first signed descriptor whose values match what
// came before it; a signature with other values is part of the data.
std::expected<Expected, ArchiveError> copy_stored_to_descriptor(StreamInput& input, bool zip64, EntrySink& sink) {
  const std::size_t width = zip64 ? 8 : 4;
  const std::size_t length = 8 + 2 * width;
  for (;;) {
    if (!input.fill(length)) return std::unexpected(unexpected_structure_error());
    const auto bytes = input.available();
    // The last length - 1 bytes may still begin a descriptor that is not all here yet.
    const std::size_t limit = bytes.size() - length + 1;
    const std::size_t p = find_signature(bytes, limit);
    BROSK_TRY(sink.write(bytes.first(p)));
    input.consume(p);
    if (p == limit) continue;
    const auto candidate = input.available();
    const std::uint32_t crc = load_le32(candidate, 4);
    const std::uint64_t compressed = load_size(candidate, 8, width);
    const std::uint64_t uncompressed = load_size(candidate, 8 + width, width);
    if (crc == sink.crc32() && compressed == sink.written() && uncompressed == sink.written()) {
      input.consume(length);
      return Expected{uncompressed, crc};
    }
    BROSK_TRY(sink.write(candidate.first(1)));
    input.consume(1);
  }
}

// The descriptor after DEFLATE data, its signature optional. Its compressed size must be what the
// decoder took.
std::expected<Expected, ArchiveError> read_deflate_descriptor(StreamInput& input, bool zip64,
                                                              std::uint64_t consumed) {
  if (!input.fill(4)) return std::unexpected(unexpected_structure_error());
  if (load_le32(input.available(), 0) == zip_descriptor_signature) input.consume(4);
  const std::size_t width = zip64 ? 8 : 4;
  auto fields = input.take(4 + 2 * width);
  if (!fields) return std::unexpected(std::move(fields).error());
  const std::uint32_t crc = load_le32(*fields, 0);
  const std::uint64_t compressed = load_size(*fields, 4, width);
  const std::uint64_t uncompressed = load_size(*fields, 4 + width, width);
  if (compressed != consumed) return std::unexpected(unexpected_structure_error());
  return Expected{uncompressed, crc};
}

bool is_record_after_entry(std::uint32_t signature) {
  return signature == zip_local_header_signature || signature == zip_central_header_signature ||
         signature == zip_end_signature || signature == zip64_end_signature;
}

// The shape of the records that may end DEFLATE data of unknown size.
struct EndRecord {
  explicit EndRecord(bool zip64) : width(zip64 ? 8 : 4), descriptor(8 + 2 * width), length(descriptor + 4) {}
  // Whether data of `size` bytes ends where `record` (length bytes) starts: a signed descriptor with
  // that compressed size, then the signature of the next record.
  bool ends_data(std::span<const std::uint8_t> record, std::uint64_t size) const {
    return load_le32(record, 0) == zip_descriptor_signature && load_size(record, 8, width) == size &&
           is_record_after_entry(load_le32(record, descriptor));
  }
  std::size_t width;
  std::size_t descriptor;  // the signed descriptor
  std::size_t length;      // the descriptor and the next signature
};

constexpr std::size_t small_chunk = 64u << 10;  // chunks below this are copied together, not kept one by one

// Part of an entry's data: a received chunk kept as it is, or bytes copied together; the data may end
// inside it.
class KeptPiece final : public HeldPiece {
 public:
  explicit KeptPiece(PlainChunk chunk) : chunk_(std::move(chunk)), size_(chunk_.size()) {}
  explicit KeptPiece(std::span<const std::uint8_t> bytes) : copied_(bytes.begin(), bytes.end()), size_(bytes.size()) {}

  std::span<const std::uint8_t> bytes() const override {
    return (chunk_.empty() ? std::span<const std::uint8_t>(copied_) : chunk_.span()).first(size_);
  }
  // Appends bytes when this piece holds copies and has not grown large yet.
  bool append(std::span<const std::uint8_t> bytes) {
    if (!chunk_.empty() || copied_.size() >= small_chunk) return false;
    copied_.insert(copied_.end(), bytes.begin(), bytes.end());
    size_ = copied_.size();
    return true;
  }
  void cut(std::size_t size) { size_ = size; }

 private:
  PlainChunk chunk_;
  std::vector<std::uint8_t> copied_;
  std::size_t size_;
};

constexpr std::size_t copy_block = 256u << 10;        // the blocks small entries' copies share
constexpr std::size_t shared_copy_limit = 16u << 10;  // larger copies get memory of their own

// Part of a block that several small entries' copies share.
class BlockPiece final : public HeldPiece {
 public:
  BlockPiece(std::shared_ptr<const std::uint8_t[]> block, std::span<const std::uint8_t> bytes)
      : block_(std::move(block)), bytes_(bytes) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::shared_ptr<const std::uint8_t[]> block_;
  std::span<const std::uint8_t> bytes_;
};

// The data of one entry taken chunk by chunk as it arrives, without copying it, and the search for its
// end: every position is looked at once, when the record that would start there is all here.
class PieceScan {
 public:
  PieceScan(EndRecord record, std::size_t limit, std::span<const std::uint8_t> first, std::size_t looked)
      : record_(record), limit_(limit), looked_(looked) {
    add_copy(first);
  }

  void add(PlainChunk chunk) {
    if (chunk.size() < small_chunk && !pieces_.empty() && pieces_.back()->append(chunk.span())) {
      received_ += chunk.size();
      return;
    }
    starts_.push_back(received_);
    received_ += chunk.size();
    pieces_.push_back(std::make_unique<KeptPiece>(std::move(chunk)));
  }

  // The first end among the positions not looked at yet whose record is here, at most the limit.
  std::optional<std::uint64_t> look() {
    const std::uint64_t stop =
        std::min<std::uint64_t>(received_ + 1 - std::min<std::uint64_t>(received_ + 1, record_.length), limit_ + 1);
    while (looked_ < stop) {
      while (starts_[at_] + pieces_[at_]->bytes().size() <= looked_) ++at_;
      const auto bytes = pieces_[at_]->bytes();
      const std::uint64_t start = starts_[at_];
      const std::size_t to = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), stop - start));
      const std::size_t p = scan_signatures(bytes, static_cast<std::size_t>(looked_ - start), to,
                                            [&](std::size_t at) { return ends_at(start + at); });
      looked_ = start + p;
      if (p < to) return looked_;
    }
    return std::nullopt;
  }

  // Every position up to the limit was looked at.
  bool past_limit() const { return looked_ > limit_; }

  // The bytes from `from` to the end of what was received, in order.
  std::vector<std::span<const std::uint8_t>> bytes_from(std::uint64_t from) const {
    std::vector<std::span<const std::uint8_t>> parts;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      const auto bytes = pieces_[i]->bytes();
      if (starts_[i] + bytes.size() <= from) continue;
      parts.push_back(bytes.subspan(from > starts_[i] ? static_cast<std::size_t>(from - starts_[i]) : 0));
    }
    return parts;
  }

  // Copies out bytes at a position; they must have been received.
  void copy(std::uint64_t at, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    for (const auto& part : bytes_from(at)) {
      const std::size_t n = std::min(part.size(), out.size() - done);
      std::memcpy(out.data() + done, part.data(), n);
      done += n;
      if (done == out.size()) return;
    }
  }

  // The pieces that hold the data before `end`, handed over; the scan is empty after.
  std::vector<std::unique_ptr<HeldPiece>> take_before(std::uint64_t end) {
    std::vector<std::unique_ptr<HeldPiece>> kept;
    for (std::size_t i = 0; i < pieces_.size() && starts_[i] < end; ++i) {
      const std::uint64_t size = pieces_[i]->bytes().size();
      if (starts_[i] + size > end) pieces_[i]->cut(static_cast<std::size_t>(end - starts_[i]));
      kept.push_back(std::move(pieces_[i]));
    }
    pieces_.clear();
    starts_.clear();
    return kept;
  }

 private:
  void add_copy(std::span<const std::uint8_t> bytes) {
    starts_.push_back(received_);
    received_ += bytes.size();
    pieces_.push_back(std::make_unique<KeptPiece>(bytes));
  }

  bool ends_at(std::uint64_t p) const {
    const auto bytes = pieces_[at_]->bytes();
    const std::size_t local = static_cast<std::size_t>(p - starts_[at_]);
    if (local + record_.length <= bytes.size()) return record_.ends_data(bytes.subspan(local, record_.length), p);
    // The record runs into the next chunks.
    std::uint8_t joined[28];
    copy(p, std::span(joined, record_.length));
    return record_.ends_data(std::span<const std::uint8_t>(joined, record_.length), p);
  }

  EndRecord record_;
  std::size_t limit_;
  std::vector<std::unique_ptr<KeptPiece>> pieces_;
  std::vector<std::uint64_t> starts_;  // the position of each piece's first byte
  std::uint64_t received_ = 0;
  std::uint64_t looked_;  // positions before it were looked at
  std::size_t at_ = 0;    // the piece that holds looked_
};

}  // namespace

std::unique_ptr<HeldPiece> HeldCopies::copy(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > shared_copy_limit) return std::make_unique<KeptPiece>(bytes);
  if (!block_ || copy_block - used_ < bytes.size()) {
    // Written only here, before the jobs that read it are submitted; never cleared, as every byte
    // handed out is written first.
    block_ = std::make_shared_for_overwrite<std::uint8_t[]>(copy_block);
    used_ = 0;
  }
  std::uint8_t* at = block_.get() + used_;
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  used_ += bytes.size();
  return std::make_unique<BlockPiece>(block_, std::span<const std::uint8_t>(at, bytes.size()));
}

std::optional<HeldEntryData> take_deflate_data(StreamInput& input, bool zip64, std::size_t limit, HeldCopies& copies) {
  const EndRecord record(zip64);
  HeldEntryData taken;
  auto found = [&](std::span<const std::uint8_t> descriptor) {
    taken.crc32 = load_le32(descriptor, 4);
    taken.uncompressed_size = load_size(descriptor, 8 + record.width, record.width);
  };
  // The first look is at what the buffer holds, in place: a small entry's end is usually in it.
  input.fill(record.length);
  const auto bytes = input.available();
  std::size_t looked = 0;
  if (bytes.size() >= record.length) {
    looked = std::min(bytes.size() - record.length + 1, limit + 1);
    const std::size_t p = scan_signatures(
        bytes, 0, looked, [&](std::size_t at) { return record.ends_data(bytes.subspan(at, record.length), at); });
    if (p < looked) {
      taken.pieces.push_back(copies.copy(bytes.first(p)));
      found(bytes.subspan(p, record.descriptor));
      input.consume(p + record.descriptor);
      return taken;
    }
    if (looked > limit) return std::nullopt;
  }
  if (input.ended()) return std::nullopt;

  // Then chunk by chunk as they come, kept as they are: a large entry is neither copied nor given
  // fresh memory on this thread, which every entry passes through.
  PieceScan scan(record, limit, bytes, looked);
  input.consume(bytes.size());
  for (;;) {
    if (auto end = scan.look()) {
      std::uint8_t descriptor[24];
      scan.copy(*end, std::span(descriptor, record.descriptor));
      found(std::span<const std::uint8_t>(descriptor, record.descriptor));
      // What came after the descriptor goes back to the input, copied out before its chunks go.
      input.unread(scan.bytes_from(*end + record.descriptor));
      taken.pieces = scan.take_before(*end);
      return taken;
    }
    std::optional<PlainChunk> chunk;
    if (!scan.past_limit()) chunk = input.take_chunk();
    if (!chunk) {
      // No end within reach: the bytes go back, for the entry to be decoded from the input.
      input.unread(scan.bytes_from(0));
      return std::nullopt;
    }
    scan.add(std::move(*chunk));
  }
}

ArchiveResult EntrySink::count(std::span<const std::uint8_t> bytes) {
  crc_ = zip_crc32(crc_, bytes);
  written_ += bytes.size();
  if (auto counted = guard_.add_written(bytes.size()); !counted) {
    if (auto stop = guard_.take_stop_message()) return std::unexpected(ArchiveError::message(std::move(*stop)));
    return std::unexpected(map_io_error(std::move(counted).error()));
  }
  return {};
}

ArchiveResult EntrySink::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  BROSK_TRY(count(bytes));
  if (output_ != nullptr) {
    if (auto put = output_->write(bytes); !put) return std::unexpected(map_io_error(std::move(put).error()));
  }
  return {};
}

std::expected<std::span<std::uint8_t>, ArchiveError> EntrySink::room(std::span<std::uint8_t> scratch) {
  in_place_ = false;
  if (output_ == nullptr) return scratch;
  auto room = output_->reserve(scratch.size());
  if (!room) return std::unexpected(map_io_error(std::move(room).error()));
  in_place_ = true;
  return *room;
}

ArchiveResult EntrySink::commit(std::span<const std::uint8_t> bytes) {
  if (!in_place_) return write(bytes);
  in_place_ = false;
  if (bytes.empty()) return {};
  BROSK_TRY(count(bytes));
  output_->commit(bytes.size());
  return {};
}

EntryDecoder::EntryDecoder(InflateBackend backend)
    : inflater(make_inflater(backend)), block(stream_decode_block, 0) {}

std::expected<std::uint64_t, ArchiveError> inflate_from_stream(StreamInput& input, bool known_size,
                                                               std::uint64_t compressed_size, EntrySink& sink,
                                                               EntryDecoder& decoder) {
  StepDecoder& inflater = *decoder.inflater;
  if (auto reset = inflater.reset(); !reset) return std::unexpected(map_io_error(std::move(reset).error()));
  std::uint64_t consumed = 0;
  for (;;) {
    if (input.available().empty() && !input.fill(1)) return std::unexpected(unexpected_structure_error());
    auto in = input.available();
    if (known_size) in = in.first(static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), compressed_size - consumed)));
    const bool input_ends = known_size && consumed + in.size() == compressed_size;
    // Decoded straight into the output's buffer where there is one.
    auto out = sink.room(decoder.block);
    if (!out) return std::unexpected(std::move(out).error());
    auto step = inflater.decode(in, *out, input_ends);
    if (!step) return std::unexpected(unexpected_structure_error());
    input.consume(step->consumed);
    consumed += step->consumed;
    BROSK_TRY(sink.commit(out->first(step->produced)));
    if (step->finished) {
      // A decoder that loaded bytes past the stream's end hands them back to the next record.
      if (step->overread > 0) {
        if (step->overread > consumed || !input.give_back(step->overread))
          return std::unexpected(unexpected_structure_error());
        consumed -= step->overread;
      }
      if (known_size && consumed != compressed_size) return std::unexpected(unexpected_structure_error());
      return consumed;
    }
    if (step->consumed == 0 && step->produced == 0) {
      if (known_size && consumed == compressed_size) return std::unexpected(unexpected_structure_error());
      if (!input.fill(input.available().size() + 1)) return std::unexpected(unexpected_structure_error());
    }
  }
}

ArchiveResult read_entry_data(StreamInput& input, const LocalEntry& entry, EntrySink& sink, EntryDecoder& decoder) {
  Expected expected{entry.uncompressed_size, entry.crc32};
  const bool stored = entry.method == zip_method_stored;
  if (!entry.has_descriptor()) {
    if (stored) {
      BROSK_TRY(copy_stored(input, entry.compressed_size, sink));
    } else {
      auto taken = inflate_from_stream(input, true, entry.compressed_size, sink, decoder);
      if (!taken) return std::unexpected(std::move(taken).error());
    }
  } else if (stored) {
    auto found = copy_stored_to_descriptor(input, entry.zip64, sink);
    if (!found) return std::unexpected(std::move(found).error());
    expected = *found;
  } else {
    auto taken = inflate_from_stream(input, false, 0, sink, decoder);
    if (!taken) return std::unexpected(std::move(taken).error());
    auto descriptor = read_deflate_descriptor(input, entry.zip64, *taken);
    if (!descriptor) return std::unexpected(std::move(descriptor).error());
    expected = *descriptor;
  }
  if (sink.written() != expected.size || sink.crc32() != expected.crc32)
    return std::unexpected(ArchiveError::message(damaged_entry_message(entry.name)));
  return {};
}

ArchiveResult skip_entry_data(StreamInput& input, const LocalEntry& entry, EntryDecoder& decoder) {
  ExtractGuard guard(std::nullopt, std::numeric_limits<std::uint64_t>::max());
  EntrySink sink(guard, nullptr);
  return read_entry_data(input, entry, sink, decoder);
}

}  // namespace brosk
