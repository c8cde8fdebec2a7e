/*
 * Reads archives of the RAR 1.3/1.4 generation: walk() lists the entries from their headers, and
 * extract_all() later decodes them in archive order. For each file, extract_file() chains a reader
 * limited to the packed bytes, a cipher if needed, the copy or decode step, and a writer that sums
 * the output on its way to the sink. One LegacyDecoder is shared by all compressed files, since a
 * solid archive continues its state from file to file; that is why the order must be kept.
 */
#include "formats/rar/rar13_archive.hpp"

#include <array>
#include <optional>
#include <vector>

#include "core/bytes.hpp"
#include "formats/rar/rar4_archive.hpp"
#include "formats/rar/rar_cursor.hpp"
#include "formats/rar/rar_entry_io.hpp"
#include "formats/rar/rar_legacy.hpp"

namespace brosk::rar {
namespace {

enum MainFlag : std::uint8_t { main_solid = 0x08 };
enum FileFlag : std::uint8_t { split_before = 0x01, split_after = 0x02, entry_password = 0x04 };
constexpr std::size_t main_header_size = 7;
// The fixed fields walk() reads: 4 + 4 + 2 + 2 + 4 + 1 + 1 + 1 + 1 + 1 = 21 bytes, with the name
// right after them.
constexpr std::size_t file_size = 21;
constexpr std::uint8_t directory_attribute = 0x10;
// The version every entry of this generation is decoded with (the 1.5 decoder).
constexpr unsigned decoder_version = 13;

// What extraction needs beyond the public entry. files_ and entries_ are filled together, so equal
// indexes mean the same entry.
struct FileRecord {
  RarEntry entry;
  std::uint64_t data_offset = 0;
  std::uint64_t packed_size = 0;
  std::uint16_t checksum = 0;
  bool stored = false;
  bool split = false;
  bool encrypted = false;
  bool follows_file = false;  // an earlier file entry exists, so a solid archive continues its stream
};

RarError bad_header() { return RarError::damaged("a header is damaged"); }

// Passes every byte on to inner and keeps this generation's checksum of what passed.
class ChecksumWriter13 final : public Writer {
 public:
  explicit ChecksumWriter13(Writer& inner) : inner_(inner) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    BROSK_TRY(write_all(inner_, data));
    // Summed only after inner took all the bytes; a failed write leaves the sum as it was.
    sum_ = rar13_checksum(sum_, data);
    return data.size();
  }
  IoResult<void> flush() override { return inner_.flush(); }
  std::uint16_t sum() const { return sum_; }

 private:
  Writer& inner_;
  std::uint16_t sum_ = 0;
};

class Rar13Archive final : public RarArchive {
 public:
  Rar13Archive(std::shared_ptr<SharedSource> source, std::uint64_t length)
      : source_(std::move(source)), length_(length) {}
  RarFamily family() const override { return RarFamily::Rar13; }
  const std::vector<RarEntry>& entries() const override { return entries_; }
  RarResult<void> extract_all(const RarOptions& options, const RarEntrySink& sink) override;
  RarResult<void> walk(std::uint64_t sig_offset, const RarOptions& options);

 private:
  RarResult<void> extract_file(const FileRecord& file, const RarOptions& options, Writer& out);

  std::shared_ptr<SharedSource> source_;
  std::uint64_t length_;
  std::vector<FileRecord> files_;
  std::vector<RarEntry> entries_;
  bool solid_ = false;
  // Created at the first compressed file and then kept, as later files of a solid archive need its
  // state.
  std::unique_ptr<LegacyDecoder> decoder_;
};

// Expects sig_offset to be at most length_, because the subtraction below is unsigned.
RarResult<void> Rar13Archive::walk(std::uint64_t sig_offset, const RarOptions& options) {
  std::array<std::uint8_t, main_header_size> main;
  if (length_ - sig_offset < main_header_size) return rar_damaged("the archive is truncated");
  BROSK_TRY(source_->read_exact(sig_offset, main));
  const std::uint16_t main_size = load_le16(main.data() + 4);
  // A smaller size would put the first file header inside the main header.
  if (main_size < main_header_size) return rar_fail(bad_header());
  solid_ = (main[6] & main_solid) != 0;

  // A main header longer than 7 bytes holds a comment or an authenticity record: stepped over.
  std::uint64_t pos = sig_offset + main_size;
  bool file_seen = false;
  // No end block: the entries run to the end of the stream; a few bytes too short for a header are
  // trailing bytes.
  while (pos < length_ && length_ - pos >= file_size) {
    if (options.cancel.is_set()) return rar_fail(RarError::cancelled());
    std::array<std::uint8_t, file_size> fixed;
    BROSK_TRY(source_->read_exact(pos, fixed));
    // The order of the reads is the header's layout, so fields that are not used must still be
    // consumed.
    ByteCursor c(fixed);
    const std::uint32_t packed = c.u32();
    const std::uint32_t unpacked = c.u32();
    const std::uint16_t checksum = c.u16();
    const std::uint16_t head_size = c.u16();
    c.u32();  // time
    const std::uint8_t attributes = c.u8();
    const std::uint8_t flags = c.u8();
    c.u8();  // version: 2 for compressed data, which is decoded the same way whatever it says
    const std::uint8_t name_size = c.u8();
    const std::uint8_t method = c.u8();
    // A file comment may follow the name inside the header.
    if (head_size < file_size + name_size) return rar_fail(bad_header());
    // Keeps data_offset within the stream, so the subtraction for packed_size cannot wrap. With
    // the check before it, each turn moves pos on by at least 21 bytes, so the loop ends even when
    // packed is 0.
    if (head_size > length_ - pos) return rar_damaged("the archive is truncated");
    std::vector<std::uint8_t> name(name_size);
    BROSK_TRY(source_->read_exact(pos + file_size, name));

    FileRecord file;
    file.entry.name = rar4_entry_name(name, false, false);
    file.entry.is_directory = (attributes & directory_attribute) != 0;
    file.entry.unpacked_size = unpacked;
    file.checksum = checksum;
    file.stored = method == 0;
    file.split = (flags & (split_before | split_after)) != 0;
    file.encrypted = (flags & entry_password) != 0;
    // Taken before file_seen is updated, so a file does not count itself. For a directory, then A,
    // then B, the values are false, false, true.
    file.follows_file = file_seen;
    file_seen = file_seen || !file.entry.is_directory;
    file.data_offset = pos + head_size;
    // Cut to what the stream holds: with data at 900, a length of 1000 and 300 packed bytes, 100
    // remain. The entry is still listed.
    file.packed_size = std::min<std::uint64_t>(packed, length_ - file.data_offset);
    entries_.push_back(file.entry);
    files_.push_back(std::move(file));
    // Uses the full packed size, which may carry pos past the end and so stop the loop. The sum
    // needs 64 bits: in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10.
    pos += std::uint64_t{head_size} + packed;
  }
  return {};
}

// Output reaches the sink before the checksum is known, so a mismatch is reported after the bytes
// were written.
RarResult<void> Rar13Archive::extract_file(const FileRecord& file, const RarOptions& options, Writer& out) {
  RangeReader range(*source_, file.data_offset, file.packed_size, options.cancel);
  Reader* packed = &range;
  std::optional<LegacyCipherReader> cipher;
  if (file.encrypted) {
    // Checked before any data is read, so a missing password is not mistaken for damage.
    if (!options.password) return rar_fail(RarError::password_required());
    cipher.emplace(*packed, LegacyCipher::Rar13, options.password->span());
    packed = &*cipher;
  }
  ChecksumWriter13 checked(out);
  if (file.stored) {
    BROSK_TRY(copy_stored(*packed, file.entry.unpacked_size, checked, options.cancel));
  } else {
    // The entries carry no solid flag that counts: every file after the first of a solid archive
    // continues the stream.
    if (!decoder_) decoder_ = std::make_unique<LegacyDecoder>();
    BROSK_TRY(decoder_->decode(*packed, file.entry.unpacked_size, decoder_version, solid_ && file.follows_file, checked,
                               options.cancel));
  }
  // The sum covers the unpacked bytes. Nothing before this point tests the password here, so a
  // wrong one may surface only as this mismatch, which map_rar_error() then reports as a wrong
  // password.
  if (checked.sum() != file.checksum)
    return rar_fail({RarErrorCategory::ChecksumMismatch, "the checksum of an entry does not match"});
  return {};
}

RarResult<void> Rar13Archive::extract_all(const RarOptions& options, const RarEntrySink& sink) {
  // Goes through the entries in archive order, which solid decoding depends on, and stops at the
  // first error.
  for (const FileRecord& file : files_)
    BROSK_TRY(extract_entry(file.entry, file.split, file.encrypted, options, sink,
                            [&](Writer& out) { return extract_file(file, options, out); }));
  return {};
}

}  // namespace

// The casts drop the carry out of 16 bits, and the top bit comes back in at the bottom: 0x8000
// plus the byte 0x01 is 0x8001, which rotates to 0x0003. The result does not depend on how the
// data are split into calls, so the writer can sum piece by piece.
std::uint16_t rar13_checksum(std::uint16_t sum, std::span<const std::uint8_t> data) {
  for (const std::uint8_t b : data) {
    sum = static_cast<std::uint16_t>(sum + b);
    sum = static_cast<std::uint16_t>(sum << 1 | sum >> 15);
  }
  return sum;
}

RarResult<std::unique_ptr<RarArchive>> open_rar13(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                   std::uint64_t sig_offset, const RarOptions& options) {
  auto archive = std::make_unique<Rar13Archive>(std::move(source), length);
  // A failed walk drops the half-filled archive, so the caller gets either a complete entry list
  // or an error.
  if (auto r = archive->walk(sig_offset, options); !r) return std::unexpected(r.error());
  return std::unique_ptr<RarArchive>(std::move(archive));
}

}  // namespace brosk::rar
