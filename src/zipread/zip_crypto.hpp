// Decryptors for ZIP entries: traditional PKWARE encryption (ZipCrypto) and WinZip AES.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

// Reads and checks the 12-byte ZipCrypto header from `raw` and gives a reader of the decrypted bytes.
// check_byte is the CRC-32's high byte, or the DOS time's high byte for entries with a data descriptor.
// Errors: InvalidPassword when the header's check byte differs, InvalidArchive when the data is shorter
// than the header, Io from `raw` unchanged. The keys are wiped when the reader is destroyed.
ZipResult<std::unique_ptr<Reader>> open_zipcrypto(std::unique_ptr<Reader> raw, std::span<const std::uint8_t> password,
                                                  std::uint8_t check_byte);

// A WinZip AES decrypting reader over the raw bytes of one entry (salt, verifier, data, code).
class AesEntryReader : public Reader {
 public:
  // Reads the whole remaining data once, then the 10-byte authentication code, and compares it;
  // InvalidData on a mismatch. Called again, it returns the first answer.
  virtual IoResult<void> verify() = 0;
};

// Reads the salt and the password verifier, derives the keys (PBKDF2-HMAC-SHA1, 1000 rounds) and gives
// a reader of the decrypted data, which checks the authentication code when the data ends. raw_size is
// the entry's compressed size. Errors: InvalidPassword (verifier differs), UnsupportedArchive (unknown
// strength), InvalidArchive (too short), Io from `raw` unchanged. Key material is wiped.
ZipResult<std::unique_ptr<AesEntryReader>> open_winzip_aes(std::unique_ptr<Reader> raw, std::uint64_t raw_size,
                                                           std::span<const std::uint8_t> password,
                                                           std::uint8_t strength);

}  // namespace brosk
