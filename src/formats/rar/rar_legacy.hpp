// The oldest parts of the RAR 1.5-4.x format: the 1.5 and 2.0 decoders (2.0 with its multimedia audio
// mode) and the ciphers of RAR 1.3, 1.5 and 2.0.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "formats/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

enum class LegacyCipher : std::uint8_t { Rar13, Rar15, Rar20 };

// The cipher of an entry by the version that packed it (below 20: 1.5; 20 to 28: 2.0).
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
  // version: 15 (RAR 1.3 to 1.5), 20 or 26 (RAR 2.x). Exactly unpacked_size bytes go to out.
  RarResult<void> decode(Reader& packed, std::uint64_t unpacked_size, unsigned version, bool solid, Writer& out,
                         const CancelToken& token);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brosk::rar
