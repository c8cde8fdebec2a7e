/*
 * Builds the chain of readers that decodes one folder. open_folder starts at the main coder, and
 * Builder::coder_output recurses from there towards the archive: an input bound to another coder
 * gets that coder's reader, an unbound one a PackStreamReader, and make_coder wraps them in the
 * decoder for the method. The pack stream readers share the archive's single position, so they
 * compare it with their own before reading. The memory bounds shrink as coders are made, while
 * FolderKeys keeps derived keys from one folder to the next.
 */
#include "formats/sevenzip/sevenzip_folder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "codecs/bcj2.hpp"
#include "codecs/block_filters.hpp"
#include "codecs/brotli_7z.hpp"
#include "codecs/lzma_raw.hpp"
#include "codecs/ppmd_decoder.hpp"
#include "codecs/raw_decoders.hpp"
#include "core/bytes.hpp"
#include "formats/sevenzip/sevenzip_aes.hpp"

namespace brosk::sevenzip {
namespace {

enum Method : std::uint64_t {
  copy_method = 0x00,
  delta = 0x03,
  arm64 = 0x0A,
  riscv = 0x0B,
  lzma2 = 0x21,
  swap2 = 0x020302,
  swap4 = 0x020304,
  lzma = 0x030101,
  x86 = 0x03030103,
  bcj2 = 0x0303011B,
  power_pc = 0x03030205,
  ia64 = 0x03030401,
  arm = 0x03030501,
  arm_thumb = 0x03030701,
  sparc = 0x03030805,
  ppmd = 0x030401,
  deflate = 0x040108,
  deflate64 = 0x040109,
  bzip2 = 0x040202,
  zstd = 0x04F71101,
  brotli = 0x04F71102,
  lz4 = 0x04F71104,
  aes = 0x06F10701,
};

// Reads the id bytes as a big-endian number, so 03 01 01 gives 0x030101, which is lzma. An empty
// id gives 0 and so counts as copy_method. Ids longer than eight bytes would lose their high bytes
// in the shifts and might match a known method, so they become UINT64_MAX, which none has.
std::uint64_t method_of(const Coder& c) {
  std::uint64_t id = 0;
  for (const std::uint8_t b : c.id) id = (id << 8) | b;
  return c.id.size() > 8 ? UINT64_MAX : id;
}

// One pack stream: [offset, offset + size) of the archive.
class PackStreamReader final : public Reader {
 public:
  // The end is computed once here; read_pack_info refuses sizes whose running offset overflows, so
  // the sum does not wrap for streams it parsed.
  PackStreamReader(SeekReader& archive, std::uint64_t offset, std::uint64_t size)
      : archive_(archive), pos_(offset), end_(offset + size) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty() || pos_ == end_) return 0;
    // Another pack stream of the folder may have moved the shared position since the last call.
    if (archive_.position() != pos_) BROSK_TRY(archive_.seek(pos_));
    // The minimum is taken in 64 bits before narrowing, so a large remainder is not cut where
    // size_t is 32 bits.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), end_ - pos_));
    auto n = archive_.read(buf.first(want));
    if (!n) return n;
    // The header promised bytes up to end_, so running dry earlier is an error; returning 0 would
    // pass for a normal end of the stream.
    if (*n == 0) return io_fail(IoErrorKind::UnexpectedEof, "the archive ends inside its data");
    pos_ += *n;
    return *n;
  }

 private:
  SeekReader& archive_;
  std::uint64_t pos_;
  std::uint64_t end_;
};

// Complaints about the data or its properties become Other with their text; the rest stay Io, so
// that the caller can still inspect the original error.
SevenZipError from_io(const IoError& e) {
  if (e.kind() == IoErrorKind::Unsupported || e.kind() == IoErrorKind::InvalidData) return SevenZipError::other(e.message());
  return SevenZipError::io(e);
}

// Converts a decoder to the common reader type, keeping ownership, and passes a failure to make it
// through from_io.
template <class T>
SevenZipResult<std::unique_ptr<Reader>> lift(IoResult<std::unique_ptr<T>> r) {
  if (!r) return std::unexpected(from_io(r.error()));
  return std::unique_ptr<Reader>(std::move(*r));
}

// The dictionary (LZMA, LZMA2) or model (PPMd) memory the coder's properties name; 0 for other coders
// and for properties the decoder refuses anyway.
std::uint64_t memory_named(std::uint64_t method, std::span<const std::uint8_t> props) {
  switch (method) {
    case lzma:
    // The size is the little-endian number after the first property byte: 5D 00 00 00 01 names
    // 0x01000000, or 16 MiB.
    case ppmd: return props.size() == 5 ? load_le32(props.data() + 1) : 0;
    case lzma2:
      if (props.size() != 1 || props[0] > 40) return 0;
      // Even bytes give powers of two and odd ones one and a half times that: 24 is 2 << 23, or 16
      // MiB, and 25 is 3 << 23, or 24 MiB. By the formula 40 would be 4 GiB, one more than 32 bits
      // hold, so it is set apart.
      return props[0] == 40 ? 0xFFFFFFFFu : (std::uint64_t{2} | (props[0] & 1)) << (props[0] / 2 + 11);
    default: return 0;
  }
}

SevenZipResult<std::unique_ptr<Reader>> make_coder(const Coder& coder, std::vector<std::unique_ptr<Reader>> in,
                                                   std::uint64_t size, FolderKeys& keys, const DecodeLimits& limits) {
  const std::uint64_t method = method_of(coder);
  const auto& props = coder.properties;
  const std::size_t wanted_inputs = method == bcj2 ? 4 : 1;
  // Checked before any input is moved, so in[0], and in[1] to in[3] for bcj2, exist below.
  if (in.size() != wanted_inputs) return std::unexpected(SevenZipError::other("damaged header (coder streams)"));
  std::unique_ptr<Reader> src = std::move(in[0]);
  switch (method) {
    case copy_method: return src;
    case lzma: return lift(make_lzma_decoder(std::move(src), props, size, limits.dictionary));
    case lzma2: return lift(make_lzma2_decoder(std::move(src), props, size, limits.dictionary));
    case x86: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::X86, props));
    case power_pc: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::PowerPc, props));
    case ia64: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::Ia64, props));
    case arm: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::Arm, props));
    case arm_thumb: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::ArmThumb, props));
    case arm64: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::Arm64, props));
    case sparc: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::Sparc, props));
    case delta: return lift(make_lzma_filter_decoder(std::move(src), LzmaFilter::Delta, props));
    case riscv: {
      if (!props.empty() && props.size() != 4) return std::unexpected(SevenZipError::other("unsupported RISC-V properties"));
      // Absent properties mean a start of 0; otherwise the four bytes hold it in little-endian
      // order.
      const std::uint32_t start = props.empty() ? 0 : load_le32(props.data());
      return make_riscv_decoder(std::move(src), start);
    }
    case swap2: return make_swap2_decoder(std::move(src));
    case swap4: return make_swap4_decoder(std::move(src));
    case bcj2:
      return make_bcj2_decoder({std::move(src), std::move(in[1]), std::move(in[2]), std::move(in[3])}, size);
    case ppmd: return lift(make_ppmd7z_decoder(std::move(src), props, size, limits.model_memory));
    case deflate: return open_inflate_decoder(std::move(src));
    case deflate64: return open_deflate64_decoder(std::move(src));
    case bzip2: return open_bzip2_decoder(std::move(src), Framing::Members);
    case zstd: return open_zstd_decoder(std::move(src), true);
    case lz4: return open_lz4_frame_decoder(std::move(src));
    case brotli: return make_brotli_7z_decoder(std::move(src));
    case aes: {
      // Tested before the properties are parsed, so a missing password is reported as such even if
      // they are damaged too.
      if (!keys.has_password()) return std::unexpected(SevenZipError::password_required());
      auto params = parse_aes_properties(props);
      if (!params) return std::unexpected(std::move(params).error());
      return lift(make_aes_decoder(std::move(src), keys.key_for(*params), params->iv));
    }
    default: break;
  }
  std::string id;
  // Printed from the id bytes and not from the number, so that leading zeros and ids over eight
  // bytes show in full.
  for (const std::uint8_t b : coder.id) id += fmt::format("{:02X}", b);
  return std::unexpected(SevenZipError::other(fmt::format("unsupported method {}", id.empty() ? "00" : id)));
}

struct Builder {
  SeekReader& archive;
  const StreamsInfo& streams;
  const Folder& folder;
  FolderKeys& keys;
  // What is left of the folder's bounds: a folder of many coders shares them, so that chaining models
  // cannot multiply the memory one archive takes.
  DecodeLimits left;

  // Makes the coders that feed c before c itself, so their memory is already taken from the bounds
  // when c is made. The recursion ends because read_folder accepts only bindings that reach each
  // coder once from the main one.
  SevenZipResult<std::unique_ptr<Reader>> coder_output(std::uint32_t c) {
    const std::uint32_t first = folder.first_input(c);
    std::vector<std::unique_ptr<Reader>> inputs;
    for (std::uint32_t k = 0; k < folder.coders[c].inputs; ++k) {
      const std::uint32_t input = first + k;
      const std::uint32_t source = folder.input_source[input];
      if (source != Folder::packed_source) {
        auto r = coder_output(source);
        if (!r) return r;
        inputs.push_back(std::move(*r));
        continue;
      }
      std::size_t j = 0;
      while (folder.packed_inputs[j] != input) ++j;  // the parser checked that every unbound input has one
      // Pack streams follow the order of packed_inputs, not of the input numbers: with
      // first_pack_stream 3 and packed_inputs {2, 0}, input 0 reads pack stream 4.
      const std::size_t pack = folder.first_pack_stream + j;
      inputs.push_back(std::make_unique<PackStreamReader>(archive, streams.pack_offsets[pack], streams.pack_sizes[pack]));
    }
    const Coder& coder = folder.coders[c];
    auto made = make_coder(coder, std::move(inputs), folder.unpack_sizes[c], keys, left);
    if (made) {
      const std::uint64_t method = method_of(coder);
      // Methods other than ppmd fall to the dictionary pool, where those that are not LZMA or
      // LZMA2 take 0.
      std::uint64_t& pool = method == ppmd ? left.model_memory : left.dictionary;
      // The minimum keeps the unsigned subtraction from wrapping. With a 100 MiB bound, a 64 MiB
      // dictionary leaves 36 MiB for the coders made after it.
      pool -= std::min(pool, memory_named(method, coder.properties));
    }
    return made;
  }
};

}  // namespace

// The password is fixed for the object, so cycles_power and salt identify a key. The IV plays no
// part in the lookup; make_coder hands it to the decoder separately.
std::span<const std::uint8_t> FolderKeys::key_for(const AesParams& params) {
  for (const Derived& d : derived_) {
    if (d.cycles_power == params.cycles_power && d.salt == params.salt) return d.key.span();
  }
  derived_.push_back({params.cycles_power, params.salt, derive_aes_key(params, password_.span())});
  return derived_.back().key.span();
}

bool folder_is_encrypted(const Folder& folder) {
  for (const Coder& c : folder.coders) {
    if (method_of(c) == aes) return true;
  }
  return false;
}

SevenZipResult<std::unique_ptr<Reader>> open_folder(SeekReader& archive, const StreamsInfo& streams, std::size_t index,
                                                    FolderKeys& keys, const DecodeLimits& limits) {
  // The index is not checked here, so it must be below the number of folders. The Builder gets its
  // own copy of the limits, which gives each folder the full bounds.
  const Folder& folder = streams.folders[index];
  Builder b{archive, streams, folder, keys, limits};
  return b.coder_output(folder.main_coder);
}

}  // namespace brosk::sevenzip
