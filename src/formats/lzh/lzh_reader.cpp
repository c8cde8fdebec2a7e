/*
 * Walks an LZH archive front to back and turns each entry's packed bytes into plain ones with a
 * running CRC-16. next() reads a header and sets up a Source that counts down the entry's packed
 * bytes, open_data() stacks the decoder chosen by method name on that Source, and skip_rest()
 * drains it so that the archive stands at the next header. All three move the same archive
 * position, so the order for an entry is next(), at most one open_data() with its reads, then
 * skip_rest().
 */
#include "formats/lzh/lzh_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/lzh_block_decoder.hpp"
#include "core/file_time.hpp"
#include "core/utf8.hpp"
#include "extract/dos_time.hpp"
#include "formats/lzh/crc16.hpp"
#include "formats/lzh/lzh_decoders.hpp"
#include "extract/oem_text.hpp"

namespace brosk::lzh {

namespace {

constexpr std::size_t skip_piece = 8192;

enum class Method { None, Stored, Lh1, Block, Lzs, Lz5 };

struct MethodInfo {
  const char* name;
  Method method;
  LzhBlockFormat block;
};

// Every block method keeps as much history as its largest distance code reaches; a code past the
// dictionary the method is meant for still reads history, as the other readers of the format do.
constexpr std::array<MethodInfo, 11> methods{{
    {"-lh0-", Method::Stored, {}},
    {"-lz4-", Method::Stored, {}},
    {"-pm0-", Method::Stored, {}},
    {"-lh1-", Method::Lh1, {}},
    {"-lh4-", Method::Block, {15, 4, ' '}},
    {"-lh5-", Method::Block, {15, 4, ' '}},
    {"-lh6-", Method::Block, {17, 5, ' '}},
    {"-lh7-", Method::Block, {18, 5, ' '}},
    {"-lhx-", Method::Block, {21, 5, ' '}},
    {"-lzs-", Method::Lzs, {}},
    {"-lz5-", Method::Lz5, {}},
}};

// Compares the whole name, so an unknown method gives nullptr, which has_decoder() reports as
// false and open_data() passes on. The result points into the constant table and never dangles.
const MethodInfo* method_of(const LzhHeader& header) {
  const std::string name = header.method_name();
  for (const auto& m : methods) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

// Only InvalidData gets the prefix; an early end or a failed read of the archive must reach the
// caller unchanged.
IoError decoding_error(const IoError& e) {
  if (e.kind() != IoErrorKind::InvalidData) return e;
  return IoError(IoErrorKind::InvalidData, "while decompressing: " + e.message());
}

}  // namespace

// The current entry's compressed bytes in the archive: reads stop at the entry's end.
class LzhReader::Source final : public Reader {
 public:
  Source(Reader& archive, std::uint64_t size) : archive_(archive), left_(size) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (left_ == 0 || buf.empty()) return 0;
    auto n = archive_.read(buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_))));
    // Counts what the archive delivered, not what was asked for. If the archive ends early, read()
    // gives 0 while left() is still above 0.
    if (n) left_ -= *n;
    return n;
  }
  std::uint64_t left() const { return left_; }

 private:
  Reader& archive_;
  std::uint64_t left_;
};

namespace {

// Decoded bytes of any method with their CRC-16; decoding errors in the reader's words.
template <class Decoder>
class Decoded final : public EntryData {
 public:
  template <class... Args>
  explicit Decoded(Args&&... args) : decoder_(std::forward<Args>(args)...) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    auto n = decoder_.read(buf);
    if (!n) return std::unexpected(decoding_error(n.error()));
    // Hashes just the bytes handed out, so crc() stands for the whole entry only once the caller
    // has read to its end.
    crc_ = crc16(crc_, buf.first(*n));
    return n;
  }
  std::uint16_t crc() const override { return crc_; }

 private:
  Decoder decoder_;
  std::uint16_t crc_ = 0;
};

// The stored methods: the first unpacked_size of the compressed bytes.
class StoredDecoder final : public Reader {
 public:
  StoredDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size)
      : packed_(packed), packed_left_(packed_size), left_(unpacked_size) {}

  // With 100 packed and 60 unpacked bytes this yields 60 and leaves 40 in the Source for
  // skip_rest(); with 60 packed and 100 unpacked it yields 60, then fails. Testing left_ first
  // lets equal sizes end normally.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (left_ == 0 || buf.empty()) return 0;
    if (packed_left_ == 0) return io_fail(IoErrorKind::InvalidData, "stored data end before the entry is complete");
    const auto want = static_cast<std::size_t>(std::min({std::uint64_t{buf.size()}, left_, packed_left_}));
    auto n = packed_.read(buf.first(want));
    if (!n) return n;
    // Here the archive itself ended inside the entry, unlike the size mismatch above, hence the
    // other error kind.
    if (*n == 0) return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
    left_ -= *n;
    packed_left_ -= *n;
    return n;
  }

 private:
  Reader& packed_;
  std::uint64_t packed_left_;
  std::uint64_t left_;
};

}  // namespace

std::string entry_name(const LzhHeader& header) {
  std::string name = is_valid_utf8(header.path) ? header.path : oem_to_string(header.path);
  // Must come after the conversion: in some double-byte OEM code pages the byte of "\" is also the
  // second half of a character.
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::optional<std::uint64_t> modified_time(const LzhHeader& header) {
  if (const auto* dos = std::get_if<DosStamp>(&header.modified))
    return utc_systemtime_to_file_time(dos_date_time(dos->date, dos->time));
  if (const auto* unix_time = std::get_if<UnixStamp>(&header.modified)) return file_time_from_unix(unix_time->seconds);
  if (const auto* windows = std::get_if<WindowsStamp>(&header.modified)) return windows->ticks;
  return std::nullopt;
}

bool has_decoder(const LzhHeader& header) { return method_of(header) != nullptr; }

LzhReader::LzhReader(Reader& archive) : archive_(archive) {}
LzhReader::~LzhReader() = default;

IoResult<std::optional<LzhHeader>> LzhReader::next() {
  // The decoder holds a reference to the Source, so it goes first. Clearing all three up front
  // also means that after a failed read or the end of the archive open_data() gives nullptr and
  // skip_rest() does nothing.
  data_.reset();
  source_.reset();
  current_.reset();
  auto header = read_lzh_header(archive_);
  if (!header) return std::unexpected(std::move(header).error());
  if (*header) {
    current_ = **header;
    source_ = std::make_unique<Source>(archive_, current_->packed_size);
  }
  return header;
}

// Each decoder is given the entry's full packed size, so the Source must still be untouched when
// this is called.
EntryData* LzhReader::open_data() {
  if (!current_) return nullptr;
  const MethodInfo* m = method_of(*current_);
  if (m == nullptr) return nullptr;
  Source& src = *source_;
  const std::uint64_t packed = current_->packed_size;
  const std::uint64_t size = current_->unpacked_size;
  switch (m->method) {
    case Method::Stored: data_ = std::make_unique<Decoded<StoredDecoder>>(src, packed, size); break;
    case Method::Lh1: data_ = std::make_unique<Decoded<Lh1Decoder>>(src, packed, size); break;
    case Method::Block: data_ = std::make_unique<Decoded<LzhBlockDecoder>>(src, packed, size, m->block); break;
    case Method::Lzs: data_ = std::make_unique<Decoded<LzsDecoder>>(src, packed, size); break;
    case Method::Lz5: data_ = std::make_unique<Decoded<Lz5Decoder>>(src, packed, size); break;
    case Method::None: return nullptr;
  }
  return data_.get();
}

IoResult<void> LzhReader::skip_rest() {
  if (!source_) return {};
  std::array<std::uint8_t, skip_piece> piece;
  // Works on packed bytes, so it also passes entries no decoder exists for. 20000 unread bytes go
  // in pieces of 8192, 8192 and 3616.
  while (source_->left() > 0) {
    auto n = source_->read(piece);
    if (!n) return std::unexpected(std::move(n).error());
    // left() no longer falls once the archive has ended; without this the loop would not stop.
    if (*n == 0) break;
  }
  return {};
}

}  // namespace brosk::lzh
