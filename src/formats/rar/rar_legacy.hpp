// The decoders and ciphers of the oldest versions: the 1.5 decoder (which also decodes the data of the
// RAR 1.3/1.4 format), the 2.0 decoder with its multimedia audio mode, and the ciphers of RAR 1.3, 1.5
// and 2.0.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

enum class LegacyCipher : std::uint8_t { Rar13, Rar15, Rar20 };

// The cipher of an entry of the 1.5-4.x format by the version that packed it (13: 1.3; other versions
// below 20: 1.5; 20 to 28: 2.0).
LegacyCipher legacy_cipher_for(unsigned unpack_version);

// Decrypts an entry's packed stream with one of the old ciphers. The key material is wiped when the
// reader goes. Not safe for concurrent use.
class LegacyCipherReader final : public Reader {
 public:
  LegacyCipherReader(Reader& inner, LegacyCipher cipher, std::span<const std::uint8_t> password);
  ~LegacyCipherReader() override;
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  struct State;
  Reader& inner_;
  std::unique_ptr<State> state_;
};

// The 1.5 and 2.0 decoders over one dictionary, so that solid entries continue across both.
class LegacyDecoder {
 public:
  LegacyDecoder();
  ~LegacyDecoder();
  // version: 15 or below (RAR 1.3 to 1.5, all decoded as 1.5), 20 or 26 (RAR 2.x); any other is
  // refused. Exactly unpacked_size bytes go to out. Without solid a new stream starts; with it the
  // entry continues the dictionary, the match history and the adaptive state of the entries before.
  RarResult<void> decode(Reader& packed, std::uint64_t unpacked_size, unsigned version, bool solid, Writer& out,
                         const CancelToken& token);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brosk::rar
