/*
 * Builds the chain of readers for one ZIP entry: raw bytes, decryption where needed,
 * decompression, then a last stage that checks the result. open_entry_decoder refuses entries it
 * cannot handle before it gives up the raw reader, then moves each stage into the next. Wrong
 * sizes and checksums surface only while reading, as InvalidData, so a caller must read up to the
 * final 0 before relying on the data.
 */
#include <algorithm>

#include "codecs/inflate.hpp"
#include "zipread/zip_archive.hpp"
#include "zipread/zip_crypto.hpp"
#include "zipread/zip_methods.hpp"

namespace brosk {

namespace {

// The last stage of an entry: counts the decoded bytes against the declared size, keeps the CRC-32,
// and at the end checks the CRC-32 (unless the entry is AE-2) and the WinZip AES code.
class CheckedEntryReader final : public Reader {
 public:
  CheckedEntryReader(std::unique_ptr<Reader> decoded, AesEntryReader* aes, std::uint64_t size,
                     std::optional<std::uint32_t> crc)
      : decoded_(std::move(decoded)), aes_(aes), size_(size), crc_(crc) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // An empty buffer has to return here, as a 0 from the decoder would be taken for the end of
    // the data.
    if (buf.empty() || done_) return 0;
    auto n = read_some(*decoded_, buf);
    if (!n) {
      // Entry data that end before their stream does are damage to the entry, like any other.
      if (n.error().kind() == IoErrorKind::UnexpectedEof) return io_fail(IoErrorKind::InvalidData, n.error().message());
      return n;
    }
    if (*n > 0) {
      // count_ never passes size_, so this subtraction cannot wrap. With size_ 10 and count_ 8, a
      // read of 3 bytes fails because 3 > 2.
      if (*n > size_ - count_) return io_fail(IoErrorKind::InvalidData, "entry data is longer than declared");
      count_ += *n;
      if (crc_) running_ = zip_crc32(running_, buf.first(*n));
      return n;
    }
    if (aes_) BROSK_TRY(aes_->verify());
    if (count_ != size_) return io_fail(IoErrorKind::InvalidData, "entry data is shorter than declared");
    if (crc_ && running_ != *crc_) return std::unexpected(entry_crc_mismatch());
    // Set only after the checks pass, so a failed check is not remembered as a normal end.
    done_ = true;
    return 0;
  }

 private:
  std::unique_ptr<Reader> decoded_;
  // Borrowed from the chain handed to decoded_, never freed here; null unless the entry uses
  // WinZip AES.
  AesEntryReader* aes_;
  std::uint64_t size_;
  std::optional<std::uint32_t> crc_;
  std::uint64_t count_ = 0;
  std::uint32_t running_ = 0;
  bool done_ = false;
};

}  // namespace

bool entry_crc_checked(const ZipEntry& entry) {
  return !(entry.method == zip_method_aes && entry.aes && entry.aes->vendor_version == 2);
}

IoError entry_crc_mismatch() { return IoError(IoErrorKind::InvalidData, "CRC-32 mismatch"); }

ZipResult<std::unique_ptr<Reader>> open_entry_decoder(const ZipEntry& entry, std::unique_ptr<Reader> raw,
                                                      std::optional<std::span<const std::uint8_t>> password,
                                                      StepDecoder* inflater, bool check_crc) {
  if (entry.flags & zip_flag_strong_encryption)
    return std::unexpected(ZipError::unsupported_archive("strong encryption is not supported"));
  if (entry.method == zip_method_aes && !entry.aes)
    return std::unexpected(ZipError::invalid_archive("a WinZip AES entry lacks its extra field"));
  // For method 99 with an AES record naming 8, this is 8; a record naming 99 again is refused
  // below.
  std::uint16_t method = entry.real_method();
  if (!zip_method_supported(method)) return std::unexpected(ZipError::unsupported_method(method));
  bool aes_entry = entry.method == zip_method_aes;
  bool encrypted = entry.encrypted() || aes_entry;
  if (encrypted && !password) return std::unexpected(ZipError::password_required());

  std::unique_ptr<Reader> plain;
  AesEntryReader* aes = nullptr;
  if (aes_entry) {
    if (entry.aes->vendor_version != 1 && entry.aes->vendor_version != 2)
      return std::unexpected(ZipError::unsupported_archive("unknown WinZip AES version"));
    auto r = open_winzip_aes(std::move(raw), entry.compressed_size, *password, entry.aes->strength);
    if (!r) return std::unexpected(std::move(r).error());
    // Kept before the move, since plain is a bare Reader without verify().
    aes = r->get();
    plain = std::move(*r);
  } else if (encrypted) {
    // With a data descriptor, dos_time 0x6A3C gives 0x6A; otherwise crc32 0x89ABCDEF gives 0x89.
    auto check = static_cast<std::uint8_t>(entry.has_data_descriptor() ? entry.dos_time >> 8 : entry.crc32 >> 24);
    auto r = open_zipcrypto(std::move(raw), *password, check);
    if (!r) return std::unexpected(std::move(r).error());
    plain = std::move(*r);
  } else {
    plain = std::move(raw);
  }
  auto decoded = open_method_decoder(method, std::move(plain), entry, inflater);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  // Without a CRC-32 to compare, the size is still enforced.
  return std::make_unique<CheckedEntryReader>(
      std::move(*decoded), aes, entry.uncompressed_size,
      check_crc && entry_crc_checked(entry) ? std::optional<std::uint32_t>(entry.crc32) : std::nullopt);
}

}  // namespace brosk
