/*
 * Maps the backend choice to the matching factory functions and name; whatever is not Isal goes to
 * zlib.
 */
#include "codecs/inflate.hpp"

#include "codecs/inflate_backends.hpp"

namespace brosk {

std::unique_ptr<StepDecoder> make_inflater(InflateBackend backend) {
  return backend == InflateBackend::Isal ? make_isal_inflater() : make_zlib_inflater();
}

InflateBackend default_inflate_backend() { return InflateBackend::Isal; }

std::unique_ptr<StepDecoder> make_gzip_member_decoder(InflateBackend backend) {
  return backend == InflateBackend::Isal ? make_isal_gzip_member() : make_zlib_gzip_member();
}

const char* inflate_backend_name(InflateBackend backend) {
  return backend == InflateBackend::Isal ? "isal" : "zlib";
}

// Uses ISA-L whatever backend was chosen for decoding, so checksums do not depend on that choice.
std::uint32_t zip_crc32(std::uint32_t crc, std::span<const std::uint8_t> data) { return isal_crc32(crc, data); }

}  // namespace brosk
