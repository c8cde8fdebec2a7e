/*
 * Turns a coder's property bytes and a password into a stream of decrypted data. The steps run in
 * order: parse_aes_properties yields cost, salt and IV, derive_aes_key makes the key from them,
 * and make_aes_decoder starts a cipher with key and IV and hands it to an AesReader, which owns it
 * and decrypts as its caller reads.
 */
#include "formats/sevenzip/sevenzip_aes.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace brosk::sevenzip {

SevenZipResult<AesParams> parse_aes_properties(std::span<const std::uint8_t> p) {
  AesParams params;
  if (p.empty()) return std::unexpected(SevenZipError::other("damaged encryption properties"));
  params.cycles_power = p[0] & 0x3F;
  if ((p[0] & 0xC0) != 0) {
    if (p.size() < 2) return std::unexpected(SevenZipError::other("damaged encryption properties"));
    // Each size is a flag bit plus a nibble, so 0 to 16. For example 0x53 0x07 gives a cycles
    // power of 19, no salt (0 + 0) and an 8-byte IV (1 + 7), so the properties must be exactly 10
    // bytes long.
    const std::size_t salt_size = ((p[0] >> 7) & 1) + (p[1] >> 4);
    const std::size_t iv_size = ((p[0] >> 6) & 1) + (p[1] & 0x0F);
    if (p.size() != 2 + salt_size + iv_size) return std::unexpected(SevenZipError::other("damaged encryption properties"));
    params.salt.assign(p.begin() + 2, p.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size));
    // A shorter IV fills the front of the array; the rest keeps the zeros it was initialised with.
    std::copy_n(p.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size), iv_size, params.iv.begin());
  } else if (p.size() != 1) {
    return std::unexpected(SevenZipError::other("damaged encryption properties"));
  }
  // 0x3F is let through because it selects the unhashed key. For other values this check also
  // bounds the shift that computes the round count.
  if (params.cycles_power != 0x3F && params.cycles_power > max_cycles_power)
    return std::unexpected(SevenZipError::other("unsupported key derivation cost"));
  return params;
}

SecureBuffer derive_aes_key(const AesParams& params, std::span<const std::uint8_t> password) {
  SecureBuffer key(32);
  if (params.cycles_power == 0x3F) {
    std::size_t n = 0;
    for (const std::uint8_t b : params.salt) {
      if (n < 32) key[n++] = b;
    }
    for (const std::uint8_t b : password) {
      if (n < 32) key[n++] = b;
    }
    return key;
  }
  // Many rounds per update: salt, password and counter repeated, the counters filled in per batch.
  const std::size_t round = params.salt.size() + password.size() + 8;
  // Hashing 64 rounds per update saves calls and gives the same digest, since SHA-256 sees one
  // continuous stream. With a power of 19, the 524288 rounds take 8192 updates.
  constexpr std::uint64_t batch_rounds = 64;
  const std::uint64_t rounds = std::uint64_t{1} << params.cycles_power;
  SecureBuffer batch(round * batch_rounds);
  for (std::uint64_t r = 0; r < batch_rounds; ++r) {
    std::uint8_t* at = batch.data() + r * round;
    std::copy(params.salt.begin(), params.salt.end(), at);
    std::copy(password.begin(), password.end(), at + params.salt.size());
  }
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
  for (std::uint64_t done = 0; done < rounds;) {
    const std::uint64_t now = std::min(batch_rounds, rounds - done);
    for (std::uint64_t r = 0; r < now; ++r) {
      // The counter fills the last 8 bytes of a round, low byte first: round 258 is stored as 02
      // 01 and six zeros. Salt and password in front of it stay from the first fill.
      std::uint8_t* counter = batch.data() + r * round + round - 8;
      const std::uint64_t value = done + r;
      for (int i = 0; i < 8; ++i) counter[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // The length is for `now` rounds, not the whole batch: with a power of 4 just 16 of the 64
    // prepared rounds may enter the hash.
    EVP_DigestUpdate(md, batch.data(), now * round);
    done += now;
  }
  unsigned size = 0;
  EVP_DigestFinal_ex(md, key.data(), &size);
  EVP_MD_CTX_free(md);
  return key;
}

namespace {

constexpr std::size_t chunk = 1 << 16;

class AesReader final : public Reader {
 public:
  // Takes ownership of `ctx`. The input buffer has room for a full chunk behind up to 15 bytes
  // left from the last read.
  AesReader(std::unique_ptr<Reader> source, EVP_CIPHER_CTX* ctx)
      : source_(std::move(source)), ctx_(ctx), in_(chunk + 16), out_(chunk + 32) {}
  ~AesReader() override { EVP_CIPHER_CTX_free(ctx_); }
  AesReader(const AesReader&) = delete;
  AesReader& operator=(const AesReader&) = delete;

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    if (failure_) return std::unexpected(*failure_);
    // Loops because a short read from the source may not complete a block and then produces no
    // output, while returning 0 would tell the caller that the data have ended.
    while (out_pos_ == out_end_) {
      if (ended_) return 0;
      auto n = source_->read(std::span(in_).subspan(pending_, chunk));
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        failure_ = n.error();
        return std::unexpected(std::move(n).error());
      }
      if (*n == 0) {
        ended_ = true;
        if (pending_ != 0) {
          failure_ = IoError(IoErrorKind::InvalidData, "7zAES: the encrypted data end inside a block");
          return std::unexpected(*failure_);
        }
        return 0;
      }
      const std::size_t have = pending_ + *n;
      // Rounds down to whole blocks: 5 pending bytes and 30 new ones make 35, of which 32 are
      // decrypted and 3 move to the front for the next pass.
      const std::size_t whole = have & ~std::size_t{15};
      int produced = 0;
      EVP_DecryptUpdate(ctx_, out_.data(), &produced, in_.data(), static_cast<int>(whole));
      pending_ = have - whole;
      std::memmove(in_.data(), in_.data() + whole, pending_);
      out_pos_ = 0;
      out_end_ = static_cast<std::size_t>(produced);
    }
    const std::size_t n = std::min(buf.size(), out_end_ - out_pos_);
    std::memcpy(buf.data(), out_.data() + out_pos_, n);
    out_pos_ += n;
    return n;
  }

 private:
  std::unique_ptr<Reader> source_;
  EVP_CIPHER_CTX* ctx_;
  std::vector<std::uint8_t> in_;
  std::vector<std::uint8_t> out_;
  std::size_t pending_ = 0;
  std::size_t out_pos_ = 0;
  std::size_t out_end_ = 0;
  bool ended_ = false;
  std::optional<IoError> failure_;
};

}  // namespace

IoResult<std::unique_ptr<Reader>> make_aes_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> key,
                                                   const std::array<std::uint8_t, 16>& iv) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr || EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    return io_fail(IoErrorKind::Other, "7zAES: cannot start the cipher");
  }
  // With padding on, OpenSSL would hold back the last block until a final call, which AesReader
  // does not make; the end of the data would be missing.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  return std::make_unique<AesReader>(std::move(source), ctx);
}

}  // namespace brosk::sevenzip
