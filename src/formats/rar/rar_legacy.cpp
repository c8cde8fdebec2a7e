#include "formats/rar/rar_legacy.hpp"

namespace brosk::rar {

LegacyCipher legacy_cipher_for(unsigned unpack_version) {
  return unpack_version < 20 ? LegacyCipher::Rar15 : LegacyCipher::Rar20;
}

struct LegacyCipherReader::State {};

LegacyCipherReader::LegacyCipherReader(Reader& inner, LegacyCipher, std::span<const std::uint8_t>)
    : inner_(inner), state_(std::make_unique<State>()) {}
LegacyCipherReader::~LegacyCipherReader() = default;

IoResult<std::size_t> LegacyCipherReader::read(std::span<std::uint8_t>) {
  return io_fail(IoErrorKind::Unsupported, "the entry uses an old RAR cipher, which this reader does not decrypt yet");
}

struct LegacyDecoder::State {};
LegacyDecoder::LegacyDecoder() : state_(std::make_unique<State>()) {}
LegacyDecoder::~LegacyDecoder() = default;

RarResult<void> LegacyDecoder::decode(Reader&, std::uint64_t, unsigned, bool, Writer&, const CancelToken&) {
  return rar_damaged("the entry uses RAR 1.5 or 2.0 compression, which this reader does not decode yet");
}

}  // namespace brosk::rar
