#include "unzip_stream/entry_data.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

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

// The first position p < limit where the descriptor signature starts in bytes (which hold at least
// limit + 3 bytes), or limit.
std::size_t find_signature(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::size_t p = 0;
  while (p < limit) {
    const void* hit = std::memchr(bytes.data() + p, 0x50, limit - p);
    if (hit == nullptr) return limit;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
    if (load_le32(bytes, p) == zip_descriptor_signature) return p;
    ++p;
  }
  return limit;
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

constexpr std::size_t end_scan_step = 1u << 20;  // bytes looked at before more are asked for

}  // namespace

std::optional<HeldEntryData> take_deflate_data(StreamInput& input, bool zip64, std::size_t limit) {
  const std::size_t width = zip64 ? 8 : 4;
  const std::size_t descriptor = 8 + 2 * width;
  const std::size_t record = descriptor + 4;  // the descriptor and the next signature
  HeldEntryData taken;
  std::vector<std::uint8_t>& data = taken.data;  // what lies before the input's available bytes
  // Bytes move from the input into data as they are looked at, so the input's buffer keeps its size; a
  // candidate's record must be all in the input's buffer to be judged. Past its first MiB the data gets
  // room for the whole limit at once: no copy of it on the way, and no doubling that would hold it twice
  // (room that is never written takes no memory).
  auto append = [&](std::span<const std::uint8_t> more, bool last) {
    const std::size_t need = data.size() + more.size();
    if (need > data.capacity()) data.reserve(last ? need : data.capacity() == 0 ? std::max(need, end_scan_step) : limit + record);
    data.insert(data.end(), more.begin(), more.end());
  };
  // The first look takes what is there (a small entry's end is usually in it); later ones ask for more.
  for (bool first = true;; first = false) {
    const bool more = input.fill(first ? record : std::max(record, end_scan_step));
    const auto bytes = input.available();
    const std::size_t base = data.size();  // the offset of bytes[0] in the entry's data
    std::size_t scanned = 0;
    if (bytes.size() >= record) {
      const std::size_t end = std::min(bytes.size() - record + 1, limit + 1 - std::min(base, limit + 1));
      for (std::size_t p = 0; p < end;) {
        const void* hit = std::memchr(bytes.data() + p, 0x50, end - p);
        if (hit == nullptr) break;
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
        if (load_le32(bytes, p) == zip_descriptor_signature && load_size(bytes, p + 8, width) == base + p &&
            is_record_after_entry(load_le32(bytes, p + descriptor))) {
          append(bytes.first(p), true);
          taken.crc32 = load_le32(bytes, p + 4);
          taken.uncompressed_size = load_size(bytes, p + 8 + width, width);
          input.consume(p + descriptor);
          return taken;
        }
        ++p;
      }
      scanned = end;
    }
    if (!more || base + scanned > limit) {
      // No end within reach: the bytes go back, for the entry to be decoded from the input.
      input.unread(data);
      return std::nullopt;
    }
    append(bytes.first(scanned), false);
    input.consume(scanned);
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
