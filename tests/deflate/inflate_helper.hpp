// Raw inflate for checking what the pipeline produced.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brosk::test {

// The bytes of one complete raw DEFLATE stream, or nothing when it is damaged, incomplete or followed
// by more bytes.
inline std::optional<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> stream) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t buf[1 << 16];
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    code = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    if (code == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  const bool complete = code == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!complete) return std::nullopt;
  return out;
}

}  // namespace brosk::test
