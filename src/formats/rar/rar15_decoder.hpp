// The RAR 1.5 decoder, which also decodes the data of RAR 1.3 and 1.4: LZ matches and literals coded
// by adaptive tables that reorder themselves as symbols are seen, selected by flag bytes and running
// averages. Internal to the legacy decoders.
#pragma once

#include <array>
#include <cstdint>

#include "formats/rar/rar_bits.hpp"
#include "formats/rar/rar_legacy_stream.hpp"

namespace brosk::rar {

// The adaptive state, carried from entry to entry of a solid stream. Not safe for concurrent use.
class Rar15Decoder {
 public:
  // A fresh state, as a non-solid entry starts with (and a solid one that has nothing before it).
  Rar15Decoder() { reset(); }

  // Decodes into s until the entry's end (s.end()). Without solid the adaptive state starts afresh;
  // the caller has already started a new stream in s. A stream that ends early is damage.
  RarResult<void> decode(LegacyStream& s, BitInput& in, bool solid);

 private:
  void reset();
  void get_flags(BitInput& in);
  void literal(LegacyStream& s, BitInput& in);
  void short_match(LegacyStream& s, BitInput& in);
  void long_match(LegacyStream& s, BitInput& in);
  void remember(LegacyStream& s, std::uint32_t length, std::uint64_t distance);

  // Each entry: a symbol in the high byte and its count in the low byte, ordered by how often the
  // symbol was seen; `place` maps a count to where its group starts.
  std::array<std::uint16_t, 256> chars_{}, short_dist_{}, long_dist_{}, flag_bytes_{};
  std::array<std::uint8_t, 256> chars_place_{}, long_dist_place_{}, flag_bytes_place_{};

  unsigned avg_literal_place_ = 0, avg_long_place_ = 0;
  unsigned avg_short_len_ = 0, avg_long_len_ = 0, avg_long_len3_ = 0;
  unsigned max_dist3_ = 0;
  unsigned literal_weight_ = 0, match_weight_ = 0;
  unsigned literal_run_ = 0;
  unsigned short_table_shift_ = 0;  // 0 or 1: one code of the short-match tables is a bit longer

  // Reset for every entry.
  unsigned flag_buf_ = 0;
  int flags_left_ = 0;
  bool literal_mode_ = false;  // a run of literals without flag bits
  unsigned repeat_count_ = 0;
};

}  // namespace brosk::rar
