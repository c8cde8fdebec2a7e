/*
 * Turns an entry's packed bytes back into plain ones as they are read, with whichever of three
 * password ciphers the constructor is given. The constructor stores that choice, then set_key
 * mixes the password into the key fields of the chosen cipher. From there read takes one of two
 * paths: the two byte ciphers decrypt in place in the caller's buffer, while the block cipher
 * fills a 16-byte block and hands it out piecemeal. Key state moves forward with the data in all
 * three, so the stream must be read from its start and in order.
 */
#include <array>
#include <cstring>

#include "core/bytes.hpp"
#include "formats/rar/rar_legacy.hpp"

namespace brosk::rar {
namespace {

// The reflected CRC-32 table, worked out at compile time. For i = 128 seven shifts bring c down to
// 1 and the eighth applies the polynomial, so t[128] is 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto crc_table = make_crc_table();

// The initial substitution of the RAR 2.0 cipher.
constexpr std::uint8_t subst20[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,  232, 1,   177, 233, 14,  88,
    219, 25,  223, 195, 244, 90,  87,  239, 153, 137, 255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,
    217, 230, 86,  6,   71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235, 107, 250,
    75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,  158, 124, 247, 187, 89,  214, 141, 47,
    121, 228, 61,  130, 213, 194, 174, 251, 97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245,
    63,  11,  164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,  207, 120, 189, 210,
    8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,   122, 38,  155, 170, 69,  172, 252, 238, 39,  134,
    59,  128, 236, 27,  240, 80,  131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,  118, 26,  102, 12,  50,  132,
    22,  191, 136, 111, 162, 179, 45,  4,   148, 108, 161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241,
    181, 190, 77,  225, 0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,  116, 184,
    160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84,
};

// n must lie in 1..31, since a shift by 32 is undefined; the calls here pass 11 and 17.
std::uint32_t rotl32(std::uint32_t v, int n) { return v << n | v >> (32 - n); }

}  // namespace

// One cipher's fields are in use per reader. The key arrays must start at zero because set_key
// accumulates the 1.3 and 1.5 keys onto them.
struct LegacyCipherReader::State {
  LegacyCipher cipher;
  std::uint8_t key13[3] = {};
  std::uint16_t key15[4] = {};
  std::uint32_t key20[4] = {};
  std::uint8_t subst[256] = {};
  // RAR 2.0 works on 16-byte blocks: a decrypted block waiting to be handed out.
  std::uint8_t block[16] = {};
  // 16 means that no decrypted byte is waiting, so the first read fetches a block.
  std::size_t block_pos = 16;

  ~State() {
    secure_wipe(key13, sizeof key13);
    secure_wipe(key15, sizeof key15);
    secure_wipe(key20, sizeof key20);
    secure_wipe(subst, sizeof subst);
    secure_wipe(block, sizeof block);
  }

  // Replaces each of the four bytes through subst and keeps its place in the word.
  std::uint32_t subst32(std::uint32_t t) const {
    return subst[t & 255] | std::uint32_t{subst[(t >> 8) & 255]} << 8 | std::uint32_t{subst[(t >> 16) & 255]} << 16 |
           std::uint32_t{subst[t >> 24]} << 24;
  }
  // Chains the blocks: key word k takes in the table entries of bytes k, k + 4, k + 8 and k + 12.
  // Both directions must pass the encrypted form of the block, or their keys drift apart.
  void update_keys20(const std::uint8_t* b) {
    for (int i = 0; i < 16; i += 4)
      for (int k = 0; k < 4; ++k) key20[k] ^= crc_table[b[i + k]];
  }
  // One round function for both directions; only the order of the rounds differs.
  void rounds20(std::uint8_t* buf, bool decrypt) {
    std::uint32_t a = load_le32(buf) ^ key20[0], b = load_le32(buf + 4) ^ key20[1];
    std::uint32_t c = load_le32(buf + 8) ^ key20[2], d = load_le32(buf + 12) ^ key20[3];
    for (int n = 0; n < 32; ++n) {
      // Decryption takes the key words in the order 3, 2, 1, 0, encryption in 0, 1, 2, 3. The keys
      // stay fixed through all 32 rounds.
      const int i = decrypt ? 31 - n : n;
      std::uint32_t t = (c + rotl32(d, 11)) ^ key20[i & 3];
      const std::uint32_t ta = a ^ subst32(t);
      t = (d ^ rotl32(c, 17)) + key20[i & 3];
      const std::uint32_t tb = b ^ subst32(t);
      // c and d move on unchanged as the next a and b, which is what lets the reverse direction
      // compute the same t values and cancel them.
      a = c, b = d, c = ta, d = tb;
    }
    // The halves are stored crosswise, c and d first. This undoes the last exchange of the loop,
    // so the same code run with reversed rounds restores the input.
    store_le32(buf, c ^ key20[0]);
    store_le32(buf + 4, d ^ key20[1]);
    store_le32(buf + 8, a ^ key20[2]);
    store_le32(buf + 12, b ^ key20[3]);
  }
  void decrypt_block20(std::uint8_t* buf) {
    // rounds20 overwrites buf, yet the key update needs the encrypted bytes, so they are saved
    // first. The update comes after the rounds because this block still depends on the old keys.
    std::uint8_t in[16];
    std::memcpy(in, buf, 16);
    rounds20(buf, true);
    update_keys20(in);
    secure_wipe(in, sizeof in);
  }

  void set_key(std::span<const std::uint8_t> pw) {
    switch (cipher) {
      case LegacyCipher::Rar13:
        for (std::uint8_t p : pw) {
          key13[0] = static_cast<std::uint8_t>(key13[0] + p);
          key13[1] ^= p;
          key13[2] = static_cast<std::uint8_t>(key13[2] + p);
          // Rotates the byte left by one after each password byte, so the order of the characters
          // matters: 0x81 becomes 0x03.
          key13[2] = static_cast<std::uint8_t>(key13[2] << 1 | key13[2] >> 7);
        }
        break;
      case LegacyCipher::Rar15: {
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::uint8_t p : pw) crc = crc_table[(crc ^ p) & 0xFF] ^ (crc >> 8);
        // The two halves of the password's CRC, taken without the usual final inversion.
        key15[0] = static_cast<std::uint16_t>(crc);
        key15[1] = static_cast<std::uint16_t>(crc >> 16);
        for (std::uint8_t p : pw) {
          key15[2] = static_cast<std::uint16_t>(key15[2] ^ p ^ crc_table[p]);
          key15[3] = static_cast<std::uint16_t>(key15[3] + p + (crc_table[p] >> 16));
        }
        break;
      }
      case LegacyCipher::Rar20: {
        key20[0] = 0xD3A3B879u, key20[1] = 0x3F6D12F7u, key20[2] = 0x7515A235u, key20[3] = 0xA4E7F123u;
        std::memcpy(subst, subst20, sizeof subst);
        // The format reads passwords up to 127 bytes, and one byte past an odd length (a zero).
        const std::size_t n = std::min<std::size_t>(pw.size(), 127);
        // Zero-filled, so a short last block is padded with zeros. With n at most 127 the last
        // block starts at 112 and ends inside the array.
        std::uint8_t psw[144] = {};
        std::memcpy(psw, pw.data(), n);
        for (unsigned j = 0; j < 256; ++j)
          for (std::size_t i = 0; i < n; i += 2) {
            // The low bytes of two table entries, picked by a pair of password bytes and j, mark a
            // range. n1 walks up to n2 modulo 256, swapping at every step: from 250 to 2 makes 8
            // swaps, and equal values make none.
            unsigned n1 = static_cast<std::uint8_t>(crc_table[(psw[i] - j) & 0xFF]);
            const unsigned n2 = static_cast<std::uint8_t>(crc_table[(psw[i + 1] + j) & 0xFF]);
            for (unsigned k = 1; n1 != n2; n1 = (n1 + 1) & 0xFF, ++k)
              std::swap(subst[n1], subst[(n1 + i + k) & 0xFF]);
          }
        // Encrypts the password over itself, and each encrypted block alters the keys for the
        // next. A 20-byte password takes two passes; an empty one takes none and leaves the
        // starting keys and table as they are.
        for (std::size_t i = 0; i < n; i += 16) {
          rounds20(psw + i, false);
          update_keys20(psw + i);
        }
        secure_wipe(psw, sizeof psw);
        break;
      }
    }
  }

  // The byte ciphers. Their keys advance once per byte and do not depend on the data, so a stream
  // may be split into reads of any size with the same result.
  void decrypt_bytes(std::uint8_t* d, std::size_t n) {
    if (cipher == LegacyCipher::Rar13) {
      for (std::size_t i = 0; i < n; ++i) {
        key13[1] = static_cast<std::uint8_t>(key13[1] + key13[2]);
        key13[0] = static_cast<std::uint8_t>(key13[0] + key13[1]);
        d[i] = static_cast<std::uint8_t>(d[i] - key13[0]);
      }
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      key15[0] = static_cast<std::uint16_t>(key15[0] + 0x1234);
      // Bits 1 to 8 of the key word form the index, which keeps it in 0..255: 0x1234 gives 0x1A.
      const std::uint32_t t = crc_table[(key15[0] & 0x1FE) >> 1];
      key15[1] = static_cast<std::uint16_t>(key15[1] ^ t);
      key15[2] = static_cast<std::uint16_t>(key15[2] - (t >> 16));
      key15[0] ^= key15[2];
      // Two rotations right by one with key15[1] mixed in between; merging them into one rotation
      // by two would change the key stream.
      key15[3] = static_cast<std::uint16_t>((key15[3] >> 1 | key15[3] << 15) ^ key15[1]);
      key15[3] = static_cast<std::uint16_t>(key15[3] >> 1 | key15[3] << 15);
      key15[0] ^= key15[3];
      d[i] ^= static_cast<std::uint8_t>(key15[0] >> 8);
    }
  }
};

LegacyCipher legacy_cipher_for(unsigned unpack_version) {
  if (unpack_version == 13) return LegacyCipher::Rar13;
  return unpack_version < 20 ? LegacyCipher::Rar15 : LegacyCipher::Rar20;
}

LegacyCipherReader::LegacyCipherReader(Reader& inner, LegacyCipher cipher, std::span<const std::uint8_t> password)
    : inner_(inner), state_(std::make_unique<State>()) {
  // Must precede set_key, which branches on it.
  state_->cipher = cipher;
  state_->set_key(password);
}

// Defined here because the unique_ptr needs the complete State to destroy it, and that runs the
// wipe.
LegacyCipherReader::~LegacyCipherReader() = default;

IoResult<std::size_t> LegacyCipherReader::read(std::span<std::uint8_t> buf) {
  State& s = *state_;
  if (s.cipher != LegacyCipher::Rar20) {
    auto got = inner_.read(buf);
    if (got && *got > 0) s.decrypt_bytes(buf.data(), *got);
    return got;
  }
  if (s.block_pos == 16) {
    auto got = read_full(inner_, s.block);
    if (!got) return got;
    if (*got == 0) return 0;
    // The end of the data is accepted on a block boundary alone; 1 to 15 leftover bytes cannot be
    // decrypted.
    if (*got != 16) return io_fail(IoErrorKind::InvalidData, "encrypted data end inside a block");
    s.decrypt_block20(s.block);
    s.block_pos = 0;
  }
  // Serves at most the rest of the current block, so callers must expect short reads: after 10
  // bytes of a block, a request for 100 returns 6.
  const std::size_t n = std::min(buf.size(), 16 - s.block_pos);
  std::memcpy(buf.data(), s.block + s.block_pos, n);
  s.block_pos += n;
  return n;
}

}  // namespace brosk::rar
