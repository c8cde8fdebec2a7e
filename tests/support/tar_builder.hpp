// Crafted TAR archives for the reader tests: header blocks with every field under the test's control,
// records, data with its padding, end blocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brosk::test {

using TarBlock = std::array<std::uint8_t, 512>;

enum class TarMagic { None, Posix, Gnu };

// A header block: name, type, octal size and mtime, the magic asked for; the checksum is set.
TarBlock tar_header(std::string_view name, char type, std::uint64_t size, std::uint64_t mtime = 1'600'000'000,
                    TarMagic magic = TarMagic::Posix);
// Stores text (cut to the field) at offset, zero-filled to length.
void tar_put(TarBlock& block, std::size_t offset, std::size_t length, std::string_view text);
// Recomputes the unsigned checksum after a field was changed.
void tar_seal(TarBlock& block);

// One pax record, its length prefix computed: "<len> key=value\n".
std::string pax_record(std::string_view key, std::string_view value);

class TarBuilder {
 public:
  TarBuilder& block(const TarBlock& header);
  // Data bytes followed by zeros up to the next block boundary.
  TarBuilder& data(std::string_view bytes);
  // A header of the given type with the data after it.
  TarBuilder& entry(std::string_view name, char type, std::string_view bytes = {},
                    std::uint64_t mtime = 1'600'000'000);
  TarBuilder& file(std::string_view name, std::string_view bytes) { return entry(name, '0', bytes); }
  // A GNU long-name ('L') or long-link ('K') record, or a pax header ('x', 'g') with its data.
  TarBuilder& record(char type, std::string_view bytes);
  // Two zero blocks.
  TarBuilder& end();
  TarBuilder& raw(std::string_view bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brosk::test
