/*
 * Assembles TAR archives in memory from 512-byte blocks. A header is filled field by field and
 * sealed last, since its checksum covers the other fields; TarBuilder then appends headers, padded
 * data and end blocks to one buffer. A test that changes a finished header with tar_put has to
 * call tar_seal again, unless it wants a wrong checksum.
 */
#include "support/tar_builder.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace brosk::test {

void tar_put(TarBlock& block, std::size_t offset, std::size_t length, std::string_view text) {
  // Clearing the whole field first removes what a longer earlier value left. Text that fills the
  // field gets no terminating zero.
  std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(offset), length, std::uint8_t{0});
  std::copy_n(text.begin(), std::min(length, text.size()), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

void tar_seal(TarBlock& block) {
  // The format counts the checksum field itself as eight blanks.
  std::fill_n(block.begin() + 148, 8, std::uint8_t{' '});
  unsigned sum = 0;
  for (const std::uint8_t b : block) sum += b;
  // Six octal digits are enough: 512 bytes of 255 add up to 130560, octal 377000. A zero and a
  // blank follow them.
  tar_put(block, 148, 8, fmt::format("{:06o}", sum));
  block[155] = ' ';
}

TarBlock tar_header(std::string_view name, char type, std::uint64_t size, std::uint64_t mtime, TarMagic magic) {
  TarBlock block{};
  tar_put(block, 0, 100, name);
  tar_put(block, 100, 8, "0000644");
  tar_put(block, 108, 8, "0000000");
  tar_put(block, 116, 8, "0000000");
  // Eleven octal digits and a zero hold sizes below 8 GiB; from there on the digits take the
  // terminator's place.
  tar_put(block, 124, 12, fmt::format("{:011o}", size));
  tar_put(block, 136, 12, fmt::format("{:011o}", mtime));
  block[156] = static_cast<std::uint8_t>(type);
  // The literal is split so that the digits are not read as part of the octal escape.
  if (magic == TarMagic::Posix) std::memcpy(block.data() + 257, "ustar\0" "00", 8);
  if (magic == TarMagic::Gnu) std::memcpy(block.data() + 257, "ustar  \0", 8);
  tar_seal(block);
  return block;
}

std::string pax_record(std::string_view key, std::string_view value) {
  const std::size_t body = key.size() + value.size() + 3;  // blank, "=", newline
  // The length counts its own digits, so it is searched for upwards. "path" with "ab" has a body
  // of 9: 10 does not fit, as two digits make 11, and 11 does.
  std::size_t length = body + 1;
  while (std::to_string(length).size() + body != length) ++length;
  return fmt::format("{} {}={}\n", length, key, value);
}

TarBuilder& TarBuilder::block(const TarBlock& header) {
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  return *this;
}

TarBuilder& TarBuilder::data(std::string_view bytes) {
  raw(bytes);
  // Rounds the whole buffer, not just this data: 600 bytes become 1024, and a full block gets
  // nothing added.
  bytes_.resize((bytes_.size() + 511) / 512 * 512, 0);
  return *this;
}

TarBuilder& TarBuilder::entry(std::string_view name, char type, std::string_view bytes, std::uint64_t mtime) {
  block(tar_header(name, type, bytes.size(), mtime));
  return data(bytes);
}

TarBuilder& TarBuilder::record(char type, std::string_view bytes) {
  const char* name = type == 'L' || type == 'K' ? "././@LongLink" : "PaxHeader";
  block(tar_header(name, type, bytes.size(), 0, type == 'L' || type == 'K' ? TarMagic::Gnu : TarMagic::Posix));
  return data(bytes);
}

TarBuilder& TarBuilder::end() {
  bytes_.resize(bytes_.size() + 1024, 0);
  return *this;
}

TarBuilder& TarBuilder::raw(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace brosk::test
