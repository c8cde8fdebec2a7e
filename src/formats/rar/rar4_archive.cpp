/*
 * Lists and extracts the entries of the older RAR generation. open_rar4 builds the archive object
 * and lets walk go from block to block, with read_block fetching and, where needed, decrypting
 * each header; file headers become records in files_ and their public part in entries_. Later
 * extract_all runs through files_ in archive order, and extract_file chains a range reader, an
 * optional decryptor, a decoder and a checksum writer. The decoders and derived keys are members
 * because solid entries continue earlier decoder state and entries may share a salt. The walk must
 * have finished before extraction, as the window is sized from all records.
 */
#include "formats/rar/rar4_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "formats/rar/rar29_decoder.hpp"
#include "formats/rar/rar3_crypto.hpp"
#include "formats/rar/rar_aes.hpp"
#include "formats/rar/rar_cursor.hpp"
#include "formats/rar/rar_entry_io.hpp"
#include "formats/rar/rar_legacy.hpp"

namespace brosk::rar {
namespace {

enum BlockType : std::uint8_t {
  main_block = 0x73, file_block = 0x74, old_comment = 0x75, old_auth = 0x76, old_sub = 0x77, old_recovery = 0x78,
  old_sign = 0x79, new_sub = 0x7A, end_block = 0x7B,
};
enum MainFlag : std::uint16_t { main_solid = 0x0008, main_encrypted_headers = 0x0080 };
enum FileFlag : std::uint16_t {
  split_before = 0x01, split_after = 0x02, entry_password = 0x04, entry_solid = 0x10, large = 0x100, unicode = 0x200,
  entry_salt = 0x400,
};
// Set in the flags of a block whose header is followed by data; the data size is then the first
// field after the 7 common bytes.
constexpr std::uint16_t long_block = 0x8000;

struct FileRecord {
  RarEntry entry;
  std::uint64_t data_offset = 0;
  std::uint64_t packed_size = 0;
  std::uint32_t crc = 0;
  unsigned unpack_version = 0;
  unsigned method = 0;
  bool solid = false;
  bool follows_file = false;  // an earlier file entry exists: the solid rule of versions up to 1.5
  bool split = false;
  bool encrypted = false;
  // Empty for an encrypted entry without a salt, whose keys are then derived from the password
  // alone.
  std::optional<std::array<std::uint8_t, 8>> salt;
  std::uint64_t dictionary = 0;
};

RarError bad_header() { return RarError::damaged("a header is damaged"); }

class Rar4Archive final : public RarArchive {
 public:
  Rar4Archive(std::shared_ptr<SharedSource> source, std::uint64_t length) : source_(std::move(source)), length_(length) {}
  RarFamily family() const override { return RarFamily::Rar15; }
  const std::vector<RarEntry>& entries() const override { return entries_; }
  RarResult<void> extract_all(const RarOptions& options, const RarEntrySink& sink) override;
  RarResult<void> walk(std::uint64_t pos, const RarOptions& options);

 private:
  struct Block {
    std::vector<std::uint8_t> header;  // all HEAD_SIZE bytes
    std::uint64_t data_offset = 0;     // after the header (and its padding)
  };
  // An empty optional means a normal end of the archive, as opposed to an error.
  RarResult<std::optional<Block>> read_block(std::uint64_t pos, const RarOptions& options);
  RarResult<void> extract_file(const FileRecord& file, const RarOptions& options, Writer& out);

  std::shared_ptr<SharedSource> source_;
  std::uint64_t length_;
  std::vector<FileRecord> files_;
  std::vector<RarEntry> entries_;
  // Set by walk when it meets the main header, and from then on read_block expects every header
  // encrypted. walk sets it only once a password is known to be present, which is why read_block
  // can dereference options.password unchecked.
  bool encrypted_headers_ = false;
  bool solid_archive_ = false;
  Rar3KeyCache keys_;
  // Created on first use and kept for the whole archive: a solid entry refers back to what the
  // entries before it left in the decoder.
  std::unique_ptr<Rar29Decoder> decoder29_;
  std::unique_ptr<LegacyDecoder> legacy_;
};

RarResult<std::optional<Rar4Archive::Block>> Rar4Archive::read_block(std::uint64_t pos, const RarOptions& options) {
  if (pos >= length_) return std::nullopt;
  Block block;
  if (!encrypted_headers_) {
    std::uint8_t base[7];
    if (length_ - pos < 7) return std::nullopt;  // trailing bytes after the last block
    BROSK_TRY(source_->read_exact(pos, base));
    const std::uint16_t size = load_le16(base + 5);
    // The size counts the 7 common bytes too. walk relies on this minimum when it computes the
    // checksum from byte 2 on.
    if (size < 7) return rar_fail(bad_header());
    if (size > length_ - pos) return rar_damaged("the archive is truncated");
    block.header.resize(size);
    BROSK_TRY(source_->read_exact(pos, block.header));
    block.data_offset = pos + size;
    return block;
  }
  // Encrypted headers: a salt, then the header padded to whole AES blocks.
  if (length_ - pos < 8 + 16) return std::nullopt;
  std::array<std::uint8_t, 8> salt;
  BROSK_TRY(source_->read_exact(pos, salt));
  auto keys = keys_.get(options.password->span(), salt, options.cancel);
  if (!keys) return std::unexpected(keys.error());
  // The key and IV belong to keys_, which keeps them in place, so the pointer stays good while
  // other salts are added.
  AesCbcDecryptor cipher((*keys)->key.span(), (*keys)->iv);
  std::uint8_t first[16];
  BROSK_TRY(source_->read_exact(pos + 8, first));
  cipher.decrypt(first);
  const std::uint16_t size = load_le16(first + 5);
  // Rounds up to whole 16-byte blocks: a size of 50 occupies 64 bytes, a size of 64 stays 64.
  const std::uint64_t padded = (std::uint64_t{size} + 15) & ~std::uint64_t{15};
  // A wrong key decrypts to noise, so an impossible size is reported as a wrong password. Noise
  // that gives a plausible size is left for the header checksum in walk.
  if (size < 7 || padded > length_ - pos - 8) return rar_fail(RarError::wrong_password());
  SecureBuffer raw(static_cast<std::size_t>(padded));
  std::memcpy(raw.data(), first, 16);
  secure_wipe(first, sizeof first);
  if (padded > 16) {
    BROSK_TRY(source_->read_exact(pos + 24, raw.span().subspan(16)));
    // The same cipher object must go on here, since CBC needs the last ciphertext block of the
    // first part to decrypt the next one.
    cipher.decrypt(raw.span().subspan(16));
  }
  block.header.assign(raw.data(), raw.data() + size);
  // The data begin after the salt and the padded header, not after size bytes. For a header of 50
  // bytes that is pos + 8 + 64.
  block.data_offset = pos + 8 + padded;
  return block;
}

RarResult<void> Rar4Archive::walk(std::uint64_t pos, const RarOptions& options) {
  bool main_seen = false;
  bool file_seen = false;
  for (;;) {
    if (options.cancel.is_set()) return rar_fail(RarError::cancelled());
    auto block = read_block(pos, options);
    if (!block) return std::unexpected(block.error());
    if (!*block) return {};
    const auto& h = (*block)->header;
    ByteCursor c(h);
    const std::uint16_t crc = c.u16();
    const std::uint8_t type = c.u8();
    const std::uint16_t flags = c.u16();
    c.u16();  // size
    // Old authenticity and sub-blocks keep their checksums elsewhere; a comment embedded in an old
    // main header is not covered by the header's checksum.
    const bool checked = type != old_auth && type != old_sign && type != old_sub;
    // The same holds for a comment embedded in an old file header, after the name.
    std::size_t covered = h.size();
    // The 7 common bytes and 6 more: the main header proper, without the comment.
    if (type == main_block && (flags & 0x02)) covered = std::min<std::size_t>(covered, 13);
    if (type == file_block && (flags & 0x08) && h.size() >= 32) {
      // The name size lies at byte 26 and the name starts at 32, or at 40 when the two high size
      // words are present. It is read straight from the header because the cursor has not got that
      // far yet.
      const std::size_t name_size = load_le16(h.data() + 26);
      covered = std::min<std::size_t>(covered, 32 + ((flags & large) ? 8 : 0) + name_size);
    }
    // The stored value is the low half of a CRC32 over everything after the checksum field itself.
    // With encrypted headers a mismatch is put down to the password.
    if (checked && (::crc32_z(0, h.data() + 2, covered - 2) & 0xFFFF) != crc) {
      if (encrypted_headers_) return rar_fail(RarError::wrong_password());
      return rar_damaged("a header checksum does not match");
    }
    std::uint64_t data_size = 0;
    // For a file block this is the low half of the packed size; the high half follows further on
    // if the large flag is set.
    if (type == file_block || type == new_sub || (flags & long_block)) data_size = c.u32();
    if (c.failed()) return rar_fail(bad_header());

    if (type == main_block) {
      main_seen = true;
      solid_archive_ = (flags & main_solid) != 0;
      if (flags & main_encrypted_headers) {
        if (!options.password) return rar_fail(RarError::password_required());
        encrypted_headers_ = true;
      }
    } else if (type == file_block) {
      FileRecord file;
      std::uint64_t unpacked = c.u32();
      const std::uint8_t host = c.u8();
      file.crc = c.u32();
      c.u32();  // time
      file.unpack_version = c.u8();
      file.method = c.u8();
      const std::uint16_t name_size = c.u16();
      const std::uint32_t attributes = c.u32();
      // The high halves come after the attributes and before the name, packed size first. Reading
      // them in another order would shift every later field.
      if (flags & large) {
        data_size |= std::uint64_t{c.u32()} << 32;
        unpacked |= std::uint64_t{c.u32()} << 32;
      }
      const auto name = c.bytes(name_size);
      if (flags & entry_salt) {
        const auto salt = c.bytes(8);
        if (!c.failed()) std::copy(salt.begin(), salt.end(), file.salt.emplace().begin());
      }
      if (c.failed()) return rar_fail(bad_header());
      file.entry.name = rar4_entry_name(name, (flags & unicode) != 0, host == 3 || host == 5);
      const unsigned dict_bits = (flags >> 5) & 7;
      // Versions before 2.0 mark folders by their DOS attribute only.
      file.entry.is_directory = dict_bits == 7 || (file.unpack_version < 20 && (attributes & 0x10) != 0);
      // The three bits double the window from 64 KiB: 0 gives 0x10000 and 6 gives 0x400000, or 4
      // MiB. The value 7 marks a folder, which has no dictionary.
      file.dictionary = dict_bits == 7 ? 0 : std::uint64_t{0x10000} << dict_bits;
      file.entry.unpacked_size = unpacked;
      file.solid = (flags & entry_solid) != 0;
      file.split = (flags & (split_before | split_after)) != 0;
      file.encrypted = (flags & entry_password) != 0;
      // Taken before file_seen is updated, so the first file gets false. Folders do not count as
      // files here.
      file.follows_file = file_seen;
      file_seen = file_seen || !file.entry.is_directory;
      file.data_offset = (*block)->data_offset;
      // Limited to the bytes that are there, so an entry cut off by the end of the source is still
      // listed and can be read as far as it goes. The step to the next block uses the full
      // data_size, which then leads past the end and finishes the walk.
      file.packed_size = std::min(data_size, length_ - std::min(length_, file.data_offset));
      // The copy has to come first, because the next line moves the record away.
      entries_.push_back(file.entry);
      files_.push_back(std::move(file));
    } else if (type == end_block) {
      return {};
    } else if (!main_seen && type != old_comment) {
      return rar_fail(bad_header());
    }
    const std::uint64_t next = (*block)->data_offset + data_size;
    // A 64-bit data size from a damaged header can make the sum wrap around. Refusing that keeps
    // pos growing, so the loop cannot go back or run forever.
    if (next <= pos || next < (*block)->data_offset) return rar_fail(bad_header());
    pos = next;
  }
}

RarResult<void> Rar4Archive::extract_file(const FileRecord& file, const RarOptions& options, Writer& out) {
  RangeReader range(*source_, file.data_offset, file.packed_size, options.cancel);
  // Points at the last reader in the chain. The readers it may point to are locals of this
  // function, so it must not outlive the call.
  Reader* packed = &range;
  std::optional<AesCbcReader> aes;
  std::optional<LegacyCipherReader> legacy_cipher;
  if (file.encrypted) {
    if (!options.password) return rar_fail(RarError::password_required());
    if (file.unpack_version >= 29) {
      auto keys = keys_.get(options.password->span(),
                            file.salt ? std::span<const std::uint8_t>(*file.salt) : std::span<const std::uint8_t>(),
                            options.cancel);
      if (!keys) return std::unexpected(keys.error());
      aes.emplace(*packed, (*keys)->key.span(), (*keys)->iv);
      packed = &*aes;
    } else {
      legacy_cipher.emplace(*packed, legacy_cipher_for(file.unpack_version), options.password->span());
      packed = &*legacy_cipher;
    }
  }
  ChecksumWriter checked(out, false);
  const std::uint64_t cap = options.dictionary_cap != 0 ? options.dictionary_cap : default_dictionary_cap();
  // Tested before the version, so a stored entry is copied whatever version it names.
  if (file.method == 0x30) {
    BROSK_TRY(copy_stored(*packed, file.entry.unpacked_size, checked, options.cancel));
  } else if (file.unpack_version == 29 || file.unpack_version == 36) {
    if (!decoder29_) {
      // One window serves all entries, so it is sized from the largest dictionary and the total
      // unpacked size of the archive and not from the entry at hand.
      std::uint64_t dictionary = 0, total = 0;
      for (const FileRecord& f : files_) {
        dictionary = std::max(dictionary, f.dictionary);
        total += f.entry.unpacked_size;
      }
      // PPMd blocks may need a few MiB more than the dictionary; the filter floor covers the machine's blocks.
      auto window = LzWindow::create(window_size_for(dictionary, total, true, 4 << 20));
      if (!window) return std::unexpected(window.error());
      decoder29_ = std::make_unique<Rar29Decoder>(std::move(*window));
    }
    BROSK_TRY(decoder29_->decode(*packed, file.entry.unpacked_size, file.solid, checked, options.cancel, cap));
  } else if (file.unpack_version <= 15 || file.unpack_version == 20 || file.unpack_version == 26) {
    // Up to 1.5 the entries carry no solid flag of their own: every entry after the first file of a
    // solid archive continues the stream.
    const bool solid = file.unpack_version <= 15 ? solid_archive_ && file.follows_file : file.solid;
    if (!legacy_) legacy_ = std::make_unique<LegacyDecoder>();
    BROSK_TRY(legacy_->decode(*packed, file.entry.unpacked_size, file.unpack_version, solid, checked, options.cancel));
  } else {
    return rar_damaged("the entry uses an unknown compression version (" + std::to_string(file.unpack_version) + ")");
  }
  // The CRC is known only after the last byte has been written, so out may already hold data when
  // this fails. The caller must not take the output as good before the function has succeeded.
  if (checked.crc32() != file.crc)
    return rar_fail({RarErrorCategory::ChecksumMismatch, "the CRC of an entry does not match"});
  return {};
}

RarResult<void> Rar4Archive::extract_all(const RarOptions& options, const RarEntrySink& sink) {
  // The order matters in solid archives, where each entry builds on the ones before it. The first
  // error that extract_entry returns ends the run.
  for (const FileRecord& file : files_)
    BROSK_TRY(extract_entry(file.entry, file.split, file.encrypted, options, sink,
                            [&](Writer& out) { return extract_file(file, options, out); }));
  return {};
}

}  // namespace

RarResult<std::unique_ptr<RarArchive>> open_rar4(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                  std::uint64_t sig_offset, const RarOptions& options) {
  auto archive = std::make_unique<Rar4Archive>(std::move(source), length);
  // The first block follows the 7-byte marker. If the walk fails, the archive object is dropped
  // with it, and no partial list is returned.
  if (auto r = archive->walk(sig_offset + 7, options); !r) return std::unexpected(r.error());
  return std::unique_ptr<RarArchive>(std::move(archive));
}

}  // namespace brosk::rar
