#include "zipread/zip_methods.hpp"

#include <algorithm>
#include <array>

#include "codecs/ppmd_decoder.hpp"
#include "codecs/raw_decoders.hpp"
#include "core/bytes.hpp"

namespace brosk {
namespace {

// Memory an xz stream may ask for; far above what any real writer needs.
constexpr std::uint64_t xz_memory_limit = std::uint64_t{1} << 30;
// The input buffer of a deflated entry decoded with the caller's inflater (large entries, so large reads).
constexpr std::size_t inflater_input = 256 * 1024;
// The smallest dictionary the LZMA decoder is made for.
constexpr std::uint64_t smallest_dictionary = 4096;

// ZIP's LZMA header: version (2 bytes), properties size (2, must be 5), then the 5 properties bytes.
ZipResult<std::unique_ptr<Reader>> open_lzma(std::unique_ptr<Reader> in, const ZipEntry& entry) {
  std::array<std::uint8_t, 9> head{};
  if (auto r = read_exact(*in, head); !r) {
    if (r.error().kind() == IoErrorKind::UnexpectedEof)
      return std::unexpected(ZipError::invalid_archive("an LZMA entry is too short for its header"));
    return std::unexpected(ZipError::io(std::move(r).error()));
  }
  if (load_le16(head, 2) != 5) return std::unexpected(ZipError::invalid_archive("an LZMA entry has a bad header"));
  const std::uint8_t d = head[4];
  if (d >= 9 * 5 * 5) return std::unexpected(ZipError::invalid_archive("an LZMA entry has bad properties"));
  Lzma1Options options;
  options.lc = d % 9;
  options.lp = (d / 9) % 5;
  options.pb = d / 45;
  // No match reaches further back than the entry's size, so a larger dictionary is never needed; this
  // keeps a hostile header from reserving gigabytes.
  std::uint64_t dict = load_le32(head, 5);
  dict = std::min(dict, std::max<std::uint64_t>(entry.uncompressed_size, smallest_dictionary));
  options.dictionary_size =
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(dict, smallest_dictionary, std::uint64_t{1} << 31));
  options.unpacked_size = entry.uncompressed_size;
  auto decoder = open_lzma1_decoder(std::move(in), options);
  if (!decoder) {
    const IoErrorKind kind = decoder.error().kind();
    if (kind == IoErrorKind::Unsupported || kind == IoErrorKind::InvalidData)
      return std::unexpected(ZipError::invalid_archive("an LZMA entry has bad properties"));
    return std::unexpected(ZipError::io(IoError(IoErrorKind::Other, "LZMA decoder set-up failed")));
  }
  return std::move(*decoder);
}

}  // namespace

bool zip_method_supported(std::uint16_t method) {
  switch (method) {
    case zip_method_stored:
    case zip_method_deflate:
    case zip_method_deflate64:
    case zip_method_bzip2:
    case zip_method_lzma:
    case zip_method_zstd:
    case zip_method_xz:
    case zip_method_ppmd: return true;
    default: return false;
  }
}

ZipResult<std::unique_ptr<Reader>> open_method_decoder(std::uint16_t method, std::unique_ptr<Reader> in,
                                                       const ZipEntry& entry, StepDecoder* inflater) {
  switch (method) {
    case zip_method_stored: return in;
    case zip_method_deflate:
      if (inflater != nullptr) return open_inflate_decoder(std::move(in), *inflater, inflater_input);
      return open_inflate_decoder(std::move(in), InflateBackend::Zlib);
    case zip_method_deflate64: return open_deflate64_decoder(std::move(in));
    case zip_method_bzip2: return open_bzip2_decoder(std::move(in), Framing::Single);
    case zip_method_lzma: return open_lzma(std::move(in), entry);
    case zip_method_zstd: return open_zstd_decoder(std::move(in), false);
    case zip_method_xz: return open_xz_decoder(std::move(in), XzOptions{.memory_limit = xz_memory_limit});
    // The model (at most 256 MiB, as two header bytes can name) is taken on the first read.
    case zip_method_ppmd: return make_zip_ppmd_decoder(std::move(in), entry.uncompressed_size);
    default: return std::unexpected(ZipError::unsupported_method(method));
  }
}

}  // namespace brosk
