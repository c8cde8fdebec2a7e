/*
 * Turns the chain of archive headers into file records, then extracts them in archive order. walk
 * reads one header after another through read_header, which hides whether headers are encrypted,
 * and appends to files_ and entries_ under the same index. extract_all hands extract_entry a
 * callback that copies an earlier entry, writes a link target or runs extract_file, which chains a
 * range reader, optional AES decryption, a stored copy or the decoder, and the checksums. walk
 * must be complete before extraction, since decoder_for sizes its window from files_. Solid
 * entries rely on the decoder kept in decoder_ between entries.
 */
#include "formats/rar/rar5_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "formats/rar/rar5_crypto.hpp"
#include "formats/rar/rar5_decoder.hpp"
#include "formats/rar/rar_aes.hpp"
#include "formats/rar/rar_cursor.hpp"
#include "formats/rar/rar_entry_io.hpp"

namespace brosk::rar {
namespace {

enum HeaderType : std::uint64_t {
  main_header = 1,
  file_header = 2,
  service_header = 3,
  crypt_header = 4,
  end_header = 5
};
enum HeaderFlag : std::uint64_t { has_extra = 0x01, has_data = 0x02, split_before = 0x08, split_after = 0x10 };
enum FileFlag : std::uint64_t { directory = 0x01, has_time = 0x02, has_crc = 0x04, size_unknown = 0x08 };
enum ExtraType : std::uint64_t { ex_crypt = 1, ex_hash = 2, ex_time = 3, ex_version = 4, ex_redir = 5 };

// Filled from the encryption record of one entry, or from the encryption header of the archive.
// The latter sets neither iv nor keyed_checksums, as encrypted headers each start with an IV of
// their own.
struct Crypt {
  unsigned log2_count = 0;
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 16> iv{};
  std::optional<std::array<std::uint8_t, 8>> check;
  bool keyed_checksums = false;
};

struct FileRecord {
  RarEntry entry;
  // Tells an entry without a declared size from an empty one: entry.unpacked_size is 0 in both
  // cases.
  bool unknown_size = false;
  std::uint64_t data_offset = 0;
  std::uint64_t packed_size = 0;
  bool split = false;
  unsigned method = 0;
  unsigned version = 0;
  bool solid = false;
  std::uint64_t dictionary = 0;
  std::optional<std::uint32_t> crc;
  std::optional<std::array<std::uint8_t, 32>> blake2;
  std::optional<Crypt> crypt;
  // Hard links and file copies store no data: their content is that of an earlier entry.
  std::optional<std::string> content_of;
  // Symbolic links and junctions without stored data: written as plain files holding the target.
  std::optional<std::string> link_target;
};

RarError bad_header() { return RarError::damaged("a header is damaged"); }

// Reads the check value that follows a salt: 8 bytes and 4 bytes of their SHA-256. A check value whose
// own checksum fails is ignored, so that damage cannot pass for a wrong password.
std::optional<std::array<std::uint8_t, 8>> read_check(ByteCursor& c) {
  std::array<std::uint8_t, 8> check;
  const auto bytes = c.bytes(8);
  const auto sum = c.bytes(4);
  if (c.failed()) return std::nullopt;
  std::copy(bytes.begin(), bytes.end(), check.begin());
  const auto digest = sha256(check);
  if (!std::equal(sum.begin(), sum.end(), digest.begin())) return std::nullopt;
  return check;
}

// The fields come in a fixed order: version, flags, cost, salt, IV, then the check value if flag
// 0x01 is set. read_check returns nothing both for a cut-off value and for a bad checksum, so the
// cursor is asked again to tell damage from a value to be ignored.
RarResult<Crypt> parse_crypt_record(ByteCursor& c) {
  Crypt crypt;
  if (c.vint() != 0) return rar_damaged("the archive uses an unknown encryption version");
  const std::uint64_t flags = c.vint();
  crypt.log2_count = c.u8();
  const auto salt = c.bytes(16);
  const auto iv = c.bytes(16);
  if (c.failed()) return rar_fail(bad_header());
  std::copy(salt.begin(), salt.end(), crypt.salt.begin());
  std::copy(iv.begin(), iv.end(), crypt.iv.begin());
  if (flags & 0x01) {
    crypt.check = read_check(c);
    if (c.failed()) return rar_fail(bad_header());
  }
  crypt.keyed_checksums = (flags & 0x02) != 0;
  if (crypt.log2_count > rar5_max_kdf_log2) return rar_damaged("unsupported key derivation cost");
  return crypt;
}

RarResult<void> parse_extra(ByteCursor& c, std::size_t extra_start, FileRecord& file) {
  c.seek(extra_start);
  while (c.left() > 0 && !c.failed()) {
    const std::uint64_t size = c.vint();
    if (c.failed() || size == 0 || size > c.left()) return rar_fail(bad_header());
    // Each record gets a cursor over its own bytes. An unknown type, or fields added at the end of
    // a known one, therefore cannot shift the start of the next record.
    ByteCursor rec(c.bytes(static_cast<std::size_t>(size)));
    const std::uint64_t type = rec.vint();
    switch (type) {
      case ex_crypt: {
        auto crypt = parse_crypt_record(rec);
        if (!crypt) return std::unexpected(crypt.error());
        file.crypt = *crypt;
        break;
      }
      case ex_hash:
        if (rec.vint() == 0) {
          const auto digest = rec.bytes(32);
          if (rec.failed()) return rar_fail(bad_header());
          file.blake2.emplace();
          std::copy(digest.begin(), digest.end(), file.blake2->begin());
        }
        break;
      case ex_time: {
        // Output files carry the time of extraction; the record is only checked for its bounds.
        const std::uint64_t flags = rec.vint();
        // Flag 0x01 selects 4-byte times, otherwise they take 8. With flags 0x17 two times are
        // present, giving 2 * 4 bytes, and 0x10 adds 4 bytes for each, so 16 bytes are skipped in
        // total.
        const unsigned width = (flags & 0x01) ? 4 : 8;
        unsigned times = 0;
        for (std::uint64_t bit : {0x02, 0x04, 0x08})
          if (flags & bit) ++times;
        rec.skip(times * width);
        if ((flags & 0x01) && (flags & 0x10)) rec.skip(times * 4);
        break;
      }
      case ex_redir: {
        const std::uint64_t kind = rec.vint();
        rec.vint();  // flags
        // A length beyond the record is cut to a value that still exceeds what is left. The read
        // then fails, while a huge length cannot wrap to a small one where size_t has 32 bits.
        const auto target = rec.bytes(static_cast<std::size_t>(std::min<std::uint64_t>(rec.vint(), rec.left() + 1)));
        if (rec.failed()) return rar_fail(bad_header());
        if (kind == 4 || kind == 5) file.content_of.emplace(target.begin(), target.end());
        if (kind >= 1 && kind <= 3) file.link_target.emplace(target.begin(), target.end());
        break;
      }
      default:
        break;  // version, owner, service data: nothing to do for extraction
    }
    if (rec.failed()) return rar_fail(bad_header());
  }
  if (c.failed()) return rar_fail(bad_header());
  return {};
}

class Rar5Archive final : public RarArchive {
 public:
  Rar5Archive(std::shared_ptr<SharedSource> source, std::uint64_t length)
      : source_(std::move(source)), length_(length) {}

  RarFamily family() const override { return RarFamily::Rar50; }
  const std::vector<RarEntry>& entries() const override { return entries_; }
  RarResult<void> extract_all(const RarOptions& options, const RarEntrySink& sink) override;

  RarResult<void> walk(std::uint64_t pos, const RarOptions& options);

 private:
  struct Header {
    std::vector<std::uint8_t> body;  // from the header type on
    std::uint64_t end = 0;           // offset after the header (and its padding)
  };
  RarResult<std::optional<Header>> read_header(std::uint64_t pos);
  using DecoderSlot = std::unique_ptr<Rar5Decoder>;
  RarResult<void> extract_file(const FileRecord& file, const RarOptions& options, Writer& out, DecoderSlot& slot);
  RarResult<void> copy_of(std::size_t index, const RarOptions& options, Writer& out);
  RarResult<Rar5Decoder*> decoder_for(const FileRecord& file, const RarOptions& options, DecoderSlot& slot);

  std::shared_ptr<SharedSource> source_;
  std::uint64_t length_;
  std::vector<FileRecord> files_;
  std::vector<RarEntry> entries_;
  std::optional<SecureBuffer> header_key_;
  Rar5KeyCache keys_;
  std::unique_ptr<Rar5Decoder> decoder_;
};

// Returns an empty optional at the end of the data, so an archive without an end header still ends
// without an error. A plain header is a CRC32 of 4 bytes, a size of up to 3 bytes and the body.
RarResult<std::optional<Rar5Archive::Header>> Rar5Archive::read_header(std::uint64_t pos) {
  if (pos >= length_) return std::nullopt;
  Header h;
  if (!header_key_) {
    std::uint8_t head[7] = {};
    if (length_ - pos < sizeof head) return rar_damaged("the archive is truncated");
    BROSK_TRY(source_->read_exact(pos, head));
    ByteCursor c(std::span(head + 4, 3));
    const std::uint64_t size = c.vint();
    // The size takes at most three bytes: headers are below 2 MiB.
    if (c.failed() || size == 0) return rar_fail(bad_header());
    // The size counts only the body. A size of 30 takes one byte, so total is 4 + 1 + 30 = 35, the
    // CRC covers the last 31 bytes and the body starts at offset 5.
    const std::uint64_t total = 4 + c.position() + size;
    if (total > length_ - pos) return rar_damaged("the archive is truncated");
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(total));
    BROSK_TRY(source_->read_exact(pos, raw));
    const std::uint32_t stored = load_le32(raw.data());
    if (static_cast<std::uint32_t>(::crc32_z(0, raw.data() + 4, raw.size() - 4)) != stored)
      return rar_damaged("a header checksum does not match");
    h.body.assign(raw.begin() + 4 + static_cast<std::ptrdiff_t>(c.position()), raw.end());
    h.end = pos + total;
    return h;
  }
  // Encrypted headers: an IV, then the header padded to whole AES blocks.
  std::array<std::uint8_t, 16> iv;
  std::uint8_t first[16];
  if (length_ - pos < 32) return rar_damaged("the archive is truncated");
  BROSK_TRY(source_->read_exact(pos, iv));
  BROSK_TRY(source_->read_exact(pos + 16, first));
  // One decryptor serves both calls: CBC needs the last ciphertext block of the first call to
  // decrypt the rest.
  AesCbcDecryptor cipher(header_key_->span(), iv);
  cipher.decrypt(first);
  ByteCursor c(std::span(first + 4, 3));
  const std::uint64_t size = c.vint();
  // A wrong key yields a random size, so an impossible size or a CRC mismatch is reported as a
  // wrong password here, not as damage.
  if (c.failed() || size == 0) return rar_fail(RarError::wrong_password());
  const std::uint64_t total = 4 + c.position() + size;
  // With total 35 this gives 48, so the header takes 16 + 48 = 64 bytes of the archive. The CRC
  // and the body stop at total and leave the padding out.
  const std::uint64_t padded = (total + 15) & ~std::uint64_t{15};
  if (padded > length_ - pos - 16) return rar_fail(RarError::wrong_password());
  SecureBuffer raw(static_cast<std::size_t>(padded));
  std::memcpy(raw.data(), first, 16);
  secure_wipe(first, sizeof first);
  if (padded > 16) {
    BROSK_TRY(source_->read_exact(pos + 32, raw.span().subspan(16)));
    cipher.decrypt(raw.span().subspan(16));
  }
  const std::uint32_t stored = load_le32(raw.data());
  if (static_cast<std::uint32_t>(::crc32_z(0, raw.data() + 4, static_cast<std::size_t>(total) - 4)) != stored)
    return rar_fail(RarError::wrong_password());
  h.body.assign(raw.data() + 4 + c.position(), raw.data() + total);
  h.end = pos + 16 + padded;
  return h;
}

// Follows the chain from pos until an end header, the end of the data or an error. Main, service
// and unknown headers only move pos on, together with their data area.
RarResult<void> Rar5Archive::walk(std::uint64_t pos, const RarOptions& options) {
  for (;;) {
    if (options.cancel.is_set()) return rar_fail(RarError::cancelled());
    auto header = read_header(pos);
    if (!header) return std::unexpected(header.error());
    if (!*header) return {};
    ByteCursor c((*header)->body);
    const std::uint64_t type = c.vint();
    const std::uint64_t flags = c.vint();
    const std::uint64_t extra_size = (flags & has_extra) ? c.vint() : 0;
    const std::uint64_t data_size = (flags & has_data) ? c.vint() : 0;
    if (c.failed() || extra_size > c.left()) return rar_fail(bad_header());
    // The test above keeps extra_start at or after the cursor: a body of 50 bytes with an extra
    // area of 12 has its records from offset 38.
    const std::size_t extra_start = (*header)->body.size() - static_cast<std::size_t>(extra_size);
    const std::uint64_t data_offset = (*header)->end;
    // read_header keeps data_offset within length_, so the subtraction cannot wrap. Data cut off
    // by the end of the archive do not fail the walk: the entry is listed with the bytes that
    // exist, and next lands on length_, where the walk ends.
    const bool data_truncated = data_size > length_ - data_offset;
    const std::uint64_t next = data_truncated ? length_ : data_offset + data_size;

    if (type == crypt_header) {
      // An encryption header has to come before any file header and only once, because it changes
      // how the headers after it are read.
      if (!files_.empty() || header_key_) return rar_fail(bad_header());
      auto crypt = [&]() -> RarResult<Crypt> {
        Crypt k;
        if (c.vint() != 0) return rar_damaged("the archive uses an unknown encryption version");
        const std::uint64_t cflags = c.vint();
        k.log2_count = c.u8();
        const auto salt = c.bytes(16);
        if (c.failed()) return rar_fail(bad_header());
        std::copy(salt.begin(), salt.end(), k.salt.begin());
        if (cflags & 0x01) k.check = read_check(c);
        return k;
      }();
      if (!crypt) return std::unexpected(crypt.error());
      if (!options.password) return rar_fail(RarError::password_required());
      auto keys = derive_rar5_keys(options.password->span(), crypt->salt, crypt->log2_count, options.cancel);
      if (!keys) return std::unexpected(keys.error());
      if (crypt->check && *crypt->check != keys->check) return rar_fail(RarError::wrong_password());
      header_key_.emplace(keys->key.span());
    } else if (type == file_header) {
      FileRecord file;
      const std::uint64_t file_flags = c.vint();
      const std::uint64_t unpacked = c.vint();
      c.vint();  // attributes
      if (file_flags & has_time) c.u32();
      if (file_flags & has_crc) file.crc = c.u32();
      const std::uint64_t info = c.vint();
      c.vint();  // host system
      const std::uint64_t name_size = c.vint();
      if (c.failed() || name_size > c.left()) return rar_fail(bad_header());
      const auto name = c.bytes(static_cast<std::size_t>(name_size));
      file.entry.name.assign(name.begin(), name.end());
      if (auto r = parse_extra(c, extra_start, file); !r) return r;
      file.entry.is_directory = (file_flags & directory) != 0;
      file.unknown_size = (file_flags & size_unknown) != 0;
      file.entry.unpacked_size = file.unknown_size ? 0 : unpacked;
      file.data_offset = data_offset;
      file.packed_size = data_truncated ? length_ - data_offset : data_size;
      file.split = (flags & (split_before | split_after)) != 0;
      file.version = static_cast<unsigned>(info & 0x3F);
      file.solid = (info & 0x40) != 0;
      file.method = static_cast<unsigned>((info >> 7) & 7);
      // Bits 10 to 14 of info scale 128 KiB by a power of two, and version 1 adds 32nds of the
      // result from bits 15 to 19. With 3 and 5 that is 1 MiB + 5 * 32 KiB = 1184 KiB.
      const unsigned dict_bits = static_cast<unsigned>((info >> 10) & 0x1F);
      file.dictionary = dict_bits > 40 ? ~std::uint64_t{0} : std::uint64_t{0x20000} << dict_bits;
      if (file.version == 1) file.dictionary += file.dictionary / 32 * ((info >> 15) & 0x1F);
      // The entry is copied before the record is moved from; the other way round could store an
      // emptied name.
      entries_.push_back(file.entry);
      files_.push_back(std::move(file));
    } else if (type == end_header) {
      return {};
    } else if (type != main_header && type != service_header && !(flags & 0x04)) {
      // An unknown header that does not ask to be skipped: step over it all the same.
    }
    if (next <= pos) return rar_fail(bad_header());
    pos = next;
  }
}

RarResult<Rar5Decoder*> Rar5Archive::decoder_for(const FileRecord& file, const RarOptions& options, DecoderSlot& slot) {
  const std::uint64_t cap = options.dictionary_cap != 0 ? options.dictionary_cap : default_dictionary_cap();
  // Tested for each entry, even when a decoder exists: the window was sized only by dictionaries
  // within the cap, so an entry above it must not reach the decoder.
  if (file.dictionary > cap)
    return rar_damaged("the entry needs a dictionary of " + std::to_string(file.dictionary >> 20) +
                       " MiB, more than the " + std::to_string(cap >> 20) + " MiB this reader allows");
  if (slot) return slot.get();
  // One window for the whole run: as large as the largest dictionary that the cap allows, no larger
  // than all the output of the archive needs, so solid entries always find their past in it.
  std::uint64_t dictionary = 0, total = 0;
  bool known = true;
  for (const FileRecord& f : files_) {
    if (f.entry.is_directory || f.method == 0) continue;
    if (f.dictionary <= cap) dictionary = std::max(dictionary, f.dictionary);
    if (f.unknown_size) known = false;
    total += f.entry.unpacked_size;
  }
  auto window = LzWindow::create(window_size_for(dictionary, total, known, rar5_max_filter_block * 2));
  if (!window) return std::unexpected(window.error());
  slot = std::make_unique<Rar5Decoder>(std::move(*window));
  return slot.get();
}

RarResult<void> Rar5Archive::extract_file(const FileRecord& file, const RarOptions& options, Writer& out,
                                          DecoderSlot& slot) {
  // packed refers to the outermost reader of the chain. range is declared before decrypt, so the
  // reader that decrypt draws from outlives it.
  std::optional<RangeReader> range;
  range.emplace(*source_, file.data_offset, file.packed_size, options.cancel);
  Reader* packed = &*range;
  std::optional<AesCbcReader> decrypt;
  const Rar5Keys* keys = nullptr;
  if (file.crypt) {
    if (!options.password) return rar_fail(RarError::password_required());
    auto k = keys_.get(options.password->span(), file.crypt->salt, file.crypt->log2_count, options.cancel);
    if (!k) return std::unexpected(k.error());
    keys = *k;
    // Tested before any data are decrypted, so that a wrong password is not taken for damage.
    // Entries without a check value get no such test.
    if (file.crypt->check && *file.crypt->check != keys->check) return rar_fail(RarError::wrong_password());
    decrypt.emplace(*packed, keys->key.span(), file.crypt->iv);
    packed = &*decrypt;
  }
  ChecksumWriter checked(out, file.blake2.has_value());
  const std::optional<std::uint64_t> size =
      file.unknown_size ? std::nullopt : std::optional<std::uint64_t>(file.entry.unpacked_size);
  if (file.method == 0) {
    BROSK_TRY(copy_stored(*packed, size, checked, options.cancel));
  } else {
    if (file.version > 1) return rar_damaged("the entry uses an unknown compression version");
    auto decoder = decoder_for(file, options, slot);
    if (!decoder) return std::unexpected(decoder.error());
    BROSK_TRY((*decoder)->decode(*packed, size, file.solid, file.version == 1, checked, options.cancel));
  }
  // With the keyed flag the archive stores checksums mixed with the hash key derived from the
  // password; the plain ones computed here must go through the same step before they are compared.
  const bool keyed = keys != nullptr && file.crypt->keyed_checksums;
  if (file.crc) {
    const std::uint32_t crc = keyed ? keyed_crc32(checked.crc32(), keys->hash_key.span()) : checked.crc32();
    if (crc != *file.crc) return rar_fail({RarErrorCategory::ChecksumMismatch, "the CRC of an entry does not match"});
  }
  if (file.blake2) {
    auto digest = checked.blake2();
    if (keyed) digest = keyed_blake2(digest, keys->hash_key.span());
    if (digest != *file.blake2)
      return rar_fail({RarErrorCategory::ChecksumMismatch, "the BLAKE2 hash of an entry does not match"});
  }
  return {};
}

// Requires content_of to be set. The search goes back from the link, so of several earlier entries
// with the name the nearest wins; directories and other copies are passed over. target stays at
// index when there is no match.
RarResult<void> Rar5Archive::copy_of(std::size_t index, const RarOptions& options, Writer& out) {
  const FileRecord& link = files_[index];
  std::size_t target = index;
  for (std::size_t i = index; i-- > 0;) {
    const FileRecord& f = files_[i];
    if (!f.entry.is_directory && !f.content_of && f.entry.name == *link.content_of) {
      target = i;
      break;
    }
  }
  if (target == index) return rar_damaged("the target of a link is not in the archive");
  // The target is decoded once more with a decoder of its own, from where its solid stream begins.
  std::size_t start = target;
  while (start > 0 && files_[start].method != 0 && files_[start].solid) --start;
  // A separate slot leaves decoder_ untouched, so the next solid entry of the main run still finds
  // its window. The price is a second window while the copy lasts.
  DecoderSlot slot;
  struct Discard final : Writer {
    IoResult<std::size_t> write(std::span<const std::uint8_t> data) override { return data.size(); }
  } discard;
  for (std::size_t i = start; i < target; ++i) {
    const FileRecord& f = files_[i];
    if (f.entry.is_directory || f.content_of || f.method == 0) continue;
    BROSK_TRY(extract_file(f, options, discard, slot));
  }
  return extract_file(files_[target], options, out, slot);
}

// Entries go in archive order because decoder_ carries the state of one solid entry to the next.
// An error from extract_entry ends the run.
RarResult<void> Rar5Archive::extract_all(const RarOptions& options, const RarEntrySink& sink) {
  for (std::size_t index = 0; index < files_.size(); ++index) {
    const FileRecord& file = files_[index];
    const auto decode = [&](Writer& out) -> RarResult<void> {
      if (file.content_of) return copy_of(index, options, out);
      if (file.link_target && file.packed_size == 0) {
        // Links are written as plain files that hold their target, as older archives store them.
        return from_io(write_all(out, std::span(reinterpret_cast<const std::uint8_t*>(file.link_target->data()),
                                                file.link_target->size())));
      }
      return extract_file(file, options, out, decoder_);
    };
    BROSK_TRY(extract_entry(file.entry, file.split, file.crypt.has_value(), options, sink, decode));
  }
  return {};
}

}  // namespace

RarResult<std::unique_ptr<RarArchive>> open_rar5(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                  std::uint64_t sig_offset, const RarOptions& options) {
  auto archive = std::make_unique<Rar5Archive>(std::move(source), length);
  // walk starts behind the 8-byte signature. If it fails, the partly filled archive is destroyed
  // and only the error is returned.
  if (auto r = archive->walk(sig_offset + 8, options); !r) return std::unexpected(r.error());
  return std::unique_ptr<RarArchive>(std::move(archive));
}

}  // namespace brosk::rar
