// The data of one entry of a ZIP stream, consumed from the input: stored or DEFLATE, with its sizes in
// the local header or in a data descriptor after the data, decoded into a sink that counts, checks and
// writes.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "extract/archive_error.hpp"
#include "codecs/inflate.hpp"
#include "core/buffered_writer.hpp"
#include "core/io.hpp"
#include "extract/extract_guard.hpp"
#include "platform/file.hpp"
#include "unzip_pool/unzip_pool.hpp"
#include "unzip_pool/write_behind.hpp"
#include "unzip_stream/local_entry.hpp"
#include "unzip_stream/stream_input.hpp"

namespace brosk {

inline constexpr std::size_t stream_decode_block = 256 * 1024;  // decoded bytes per DEFLATE step

// The writer of the files decoded on the calling thread, one for the whole extraction: 1 MiB blocks,
// four of them, so that the decoder runs at most three blocks ahead of the disk; the writer keeps the
// calling thread's priority.
inline constexpr WriteBehindShape stream_write_behind{
    .block_size = 1 << 20, .blocks = 4, .thread_name = "brosk-write", .lower_priority = false};

// Where the decoded bytes of one entry go: the CRC-32 and the count of what passed, the extraction guard,
// and an output file behind its write-behind blocks, or none (a test run, a skipped entry). It neither tests
// the cancel flag nor advances the progress: the stream's producer and the entry loop do. One thread.
class EntrySink {
 public:
  // output: nullptr writes nothing. Both must outlive the sink.
  EntrySink(ExtractGuard& guard, WriteBehindOutput* output) : guard_(guard), output_(output) {}

  // Counts the bytes into the CRC-32 and the total, then with the guard, then writes them. A guard stop:
  // its message; a write error: Io or Cancelled.
  ArchiveResult write(std::span<const std::uint8_t> bytes);

  // Where a decoder may put its next bytes, at most scratch's length: room in the output's buffer, so
  // that they are not copied once more, or scratch when there is no output. Io or Cancelled when the
  // buffer had to be written out and could not be.
  std::expected<std::span<std::uint8_t>, ArchiveError> room(std::span<std::uint8_t> scratch);
  // write for the first bytes of the last room, which are already where they go.
  ArchiveResult commit(std::span<const std::uint8_t> bytes);

  std::uint32_t crc32() const { return crc_; }
  std::uint64_t written() const { return written_; }

 private:
  // The CRC-32, the count and the guard's verdict on bytes about to be written.
  ArchiveResult count(std::span<const std::uint8_t> bytes);

  ExtractGuard& guard_;
  WriteBehindOutput* output_;
  bool in_place_ = false;  // the last room lies in the output's buffer
  std::uint32_t crc_ = 0;
  std::uint64_t written_ = 0;
};

// What decoding an entry needs besides its input and sink: one raw DEFLATE decoder and a 256 KiB block,
// reused entry after entry on the calling thread.
struct EntryDecoder {
  explicit EntryDecoder(InflateBackend backend);
  std::unique_ptr<StepDecoder> inflater;
  std::vector<std::uint8_t> block;
};

// Consumes the entry's data and, when it has one, its data descriptor, passing the decoded bytes to the
// sink; then checks the count and the CRC-32 against the header's values or the descriptor's. Damaged
// structure (data or descriptor cut short, undecodable DEFLATE, a length that disagrees): the
// unexpected-structure Message; a size or CRC-32 mismatch: "damaged archive entry: <name>"; the sink's
// errors as they are. A stored entry with a descriptor ends at the first descriptor signature whose
// CRC-32 and sizes match the data before it.
ArchiveResult read_entry_data(StreamInput& input, const LocalEntry& entry, EntrySink& sink, EntryDecoder& decoder);

// read_entry_data into a sink that writes nothing and a guard of its own that never stops: the data of
// an entry that is not written is still decoded and checked.
ArchiveResult skip_entry_data(StreamInput& input, const LocalEntry& entry, EntryDecoder& decoder);

// The DEFLATE data of an entry with a data descriptor, taken whole without decoding it, when it ends
// within `limit` bytes: it ends at the first offset p where a signed descriptor whose compressed size is
// p stands, followed by the signature of a local header, a central header or an end record. That is
// where the data ends unless it was made to hold such bytes itself, so the worker that decodes it checks
// that the stream ends exactly there (UnzipJob::exact_end). The data and the descriptor are consumed;
// when no such end comes within the limit (or the input ends first), nothing is: the input is as it was.
// Data that was all in the input's buffer is copied out through `copies`; longer data is kept in the
// chunks it came in.
struct HeldEntryData {
  std::vector<std::unique_ptr<HeldPiece>> pieces;  // the compressed bytes, in order
  std::uint64_t uncompressed_size = 0;
  std::uint32_t crc32 = 0;
};

// Copies of entries' compressed bytes for the workers. Small ones share blocks (a block goes when the last
// job holding a part of it is done), so that thousands of small entries cost a few allocations instead of
// one each on the thread every entry passes through. One thread; the pieces may go on any.
class HeldCopies {
 public:
  std::unique_ptr<HeldPiece> copy(std::span<const std::uint8_t> bytes);

 private:
  std::shared_ptr<std::uint8_t[]> block_;
  std::size_t used_ = 0;  // bytes of the block handed out
};

std::optional<HeldEntryData> take_deflate_data(StreamInput& input, bool zip64, std::size_t limit, HeldCopies& copies);

// Decodes one raw DEFLATE stream from the input into the sink. Known size: reads at most
// compressed_size bytes and the stream must take exactly that many. Otherwise the stream ends where its
// data says. Returns the compressed bytes it took; the unexpected-structure Message when the data does
// not decode or the input ends first.
std::expected<std::uint64_t, ArchiveError> inflate_from_stream(StreamInput& input, bool known_size,
                                                               std::uint64_t compressed_size, EntrySink& sink,
                                                               EntryDecoder& decoder);

}  // namespace brosk
