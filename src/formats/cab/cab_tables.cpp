/*
 * Parses the header, folder table and file table of a cabinet into CabTables and turns stored
 * names and DOS times into text and file times. read_cab_tables goes through the stream with a
 * buffered TableCursor, in the order the fields lie, since optional header parts shift what
 * follows them; then it jumps to the file table by its stored offset. It checks as it reads, so
 * each file it returns has a folder index that is valid for the folder list, and the cabinet
 * reader uses it without a further check.
 */
#include "formats/cab/cab_tables.hpp"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "extract/dos_time.hpp"
#include "platform/code_page.hpp"

namespace brosk::cab {

namespace {

constexpr std::uint16_t flag_prev_cabinet = 0x0001;
constexpr std::uint16_t flag_next_cabinet = 0x0002;
constexpr std::uint16_t flag_reserve_present = 0x0004;
constexpr std::uint8_t version_major = 1;
constexpr std::uint8_t version_minor = 3;
constexpr std::uint32_t max_total_size = 0x7FFFFFFF;
constexpr std::uint16_t max_header_reserve = 60000;
constexpr std::size_t max_string = 255;
// Folder indices of files that continue from or into a neighbouring cabinet.
constexpr std::uint16_t continued_from_prev = 0xFFFD;
constexpr std::uint16_t continued_to_next = 0xFFFE;
constexpr std::uint16_t continued_prev_and_next = 0xFFFF;

std::unexpected<IoError> invalid(std::string text) { return io_fail(IoErrorKind::InvalidData, std::move(text)); }

// Sequential reads of the tables through a buffer of their own; the stream is read forward only.
class TableCursor {
 public:
  // buf_ holds the archive bytes from base_ to base_ + end_, pos_ is the next one to hand out, and
  // the stream itself stands at base_ + end_. Nothing else may move the stream while the cursor is
  // in use.
  explicit TableCursor(SeekReader& in) : in_(in) {}

  IoResult<void> bytes(std::span<std::uint8_t> out) {
    // A request may span several fills, and a fill may bring fewer bytes than the buffer holds, so
    // this copies whatever is there and goes on.
    for (std::size_t done = 0; done < out.size();) {
      if (pos_ == end_) BROSK_TRY(fill());
      const std::size_t n = std::min(out.size() - done, end_ - pos_);
      std::copy_n(buf_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin() + static_cast<std::ptrdiff_t>(done));
      pos_ += n;
      done += n;
    }
    return {};
  }
  IoResult<void> skip(std::uint64_t n) { return seek(offset() + n); }
  IoResult<void> seek(std::uint64_t to) {
    // A target inside the buffer, its end included, only moves pos_; at the end the next read
    // refills. With 16384 bytes buffered from offset 0, a seek to 56 stays in memory, and one to
    // 20000 moves the stream and empties the buffer.
    if (to >= base_ && to <= base_ + end_) {
      pos_ = static_cast<std::size_t>(to - base_);
      return {};
    }
    auto length = in_.length();
    if (!length) return std::unexpected(std::move(length).error());
    // Checked here so that an offset past the end fails at once, even when nothing is read there
    // afterwards.
    if (to > *length) return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
    BROSK_TRY(in_.seek(to));
    base_ = to;
    pos_ = end_ = 0;
    return {};
  }
  std::uint64_t offset() const { return base_ + pos_; }
  // A zero-terminated string of at most 255 bytes.
  IoResult<std::string> string() {
    std::string out;
    for (;;) {
      std::uint8_t c = 0;
      BROSK_TRY(bytes(std::span(&c, 1)));
      if (c == 0) return out;
      // Tested before the byte is added: 255 bytes and their zero pass, a 256th non-zero byte
      // fails.
      if (out.size() == max_string) return invalid("String longer than maximum of 255 bytes");
      out += static_cast<char>(c);
    }
  }

 private:
  IoResult<void> fill() {
    // Called only when the buffer is used up, so the new window starts where the old one ended.
    base_ += end_;
    pos_ = end_ = 0;
    auto n = in_.read(buf_);
    if (!n) return std::unexpected(std::move(n).error());
    if (*n == 0) return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
    end_ = *n;
    return {};
  }

  SeekReader& in_;
  std::array<std::uint8_t, 16 * 1024> buf_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;
};

// Maps the special values to a folder of this cabinet: with three folders, 0xFFFD and 0xFFFF give
// 0 and 0xFFFE gives 2. With no folders the result is 0, which the bounds check then refuses, so a
// file never gets through without a folder.
IoResult<std::uint16_t> resolve_folder(std::uint16_t index, std::size_t folders) {
  if (index == continued_from_prev || index == continued_prev_and_next) index = 0;
  if (index == continued_to_next) index = static_cast<std::uint16_t>(folders == 0 ? 0 : folders - 1);
  if (index >= folders) return invalid("File entry folder index out of bounds");
  return index;
}

}  // namespace

IoResult<CabTables> read_cab_tables(SeekReader& in) {
  BROSK_TRY(in.seek(0));
  TableCursor cur(in);
  std::array<std::uint8_t, 36> h{};
  BROSK_TRY(cur.bytes(h));
  if (h[0] != 'M' || h[1] != 'S' || h[2] != 'C' || h[3] != 'F') return invalid("Not a cabinet file (invalid file signature)");
  const std::uint32_t total_size = load_le32(&h[8]);
  if (total_size > max_total_size)
    return invalid(fmt::format("Cabinet total size field is too large ({} bytes; max is {} bytes)", total_size,
                               max_total_size));
  const std::uint8_t minor = h[24];
  const std::uint8_t major = h[25];
  // 1.3 and anything lower pass; 1.4 and 2.0 are refused.
  if (major > version_major || (major == version_major && minor > version_minor))
    return invalid(fmt::format("Version {}.{} cabinet files are not supported", major, minor));
  CabTables t;
  t.files_offset = load_le32(&h[16]);
  const std::uint32_t folder_count = load_le16(&h[26]);
  const std::uint32_t file_count = load_le16(&h[28]);
  const std::uint32_t flags = load_le16(&h[30]);

  std::uint32_t folder_reserve = 0;
  // These four bytes exist only when the flag is set. The first two give the size of a reserved
  // area right after them, the third the reserved bytes after each folder record; both must be
  // skipped to stay aligned.
  if (flags & flag_reserve_present) {
    std::array<std::uint8_t, 4> r{};
    BROSK_TRY(cur.bytes(r));
    const std::uint32_t header_reserve = load_le16(r.data());
    if (header_reserve > max_header_reserve) return invalid("Header reserve size is too large");
    folder_reserve = r[2];
    BROSK_TRY(cur.skip(header_reserve));
  }
  // The names of the neighbouring cabinets and their disks are not used, but they must be there.
  for (const std::uint16_t flag : {flag_prev_cabinet, flag_next_cabinet}) {
    if (!(flags & flag)) continue;
    // Two strings for each neighbour: the cabinet's name and the disk's.
    for (int i = 0; i < 2; ++i) {
      auto name = cur.string();
      if (!name) return std::unexpected(std::move(name).error());
    }
  }

  t.folders.reserve(folder_count);
  for (std::uint32_t i = 0; i < folder_count; ++i) {
    std::array<std::uint8_t, 8> f{};
    BROSK_TRY(cur.bytes(f));
    BROSK_TRY(cur.skip(folder_reserve));
    CabFolder folder{load_le32(&f[0]), static_cast<std::uint16_t>(load_le16(&f[4])), static_cast<std::uint16_t>(load_le16(&f[6]))};
    // Only the low four bits name the method: 0x1503 is LZX with parameters and passes, 0x0004 is
    // refused.
    if ((folder.type & 0x000F) > static_cast<std::uint16_t>(Compression::Lzx))
      return invalid(fmt::format("Invalid compression type: 0x{:04x}", folder.type));
    t.folders.push_back(folder);
  }

  // The header's offset decides where the file table starts, not the end of the folder table.
  BROSK_TRY(cur.seek(t.files_offset));
  t.files.reserve(file_count);
  for (std::uint32_t i = 0; i < file_count; ++i) {
    std::array<std::uint8_t, 16> f{};
    BROSK_TRY(cur.bytes(f));
    CabFile file;
    file.size = load_le32(&f[0]);
    file.folder_offset = load_le32(&f[4]);
    file.stored_folder = static_cast<std::uint16_t>(load_le16(&f[8]));
    // Both forms are kept: the resolved index for lookups in t.folders, the stored one for the
    // table that the library is shown.
    auto folder = resolve_folder(file.stored_folder, t.folders.size());
    if (!folder) return std::unexpected(std::move(folder).error());
    file.folder = *folder;
    file.date = static_cast<std::uint16_t>(load_le16(&f[10]));
    file.time = static_cast<std::uint16_t>(load_le16(&f[12]));
    file.attributes = static_cast<std::uint16_t>(load_le16(&f[14]));
    auto name = cur.string();
    if (!name) return std::unexpected(std::move(name).error());
    file.name = std::move(*name);
    t.files.push_back(std::move(file));
  }
  t.files_end = cur.offset();
  return t;
}

// If the code page cannot be decoded, the bytes are read as UTF-8 with replacements, so there is
// always a name to return.
std::string file_name(const CabFile& file) {
  if (file.attributes & attribute_name_is_utf) return utf8_lossy(file.name);
  if (auto text = decode_code_page(file.name, "CP437")) return *text;
  return utf8_lossy(file.name);
}

std::optional<std::uint64_t> file_time(const CabFile& file) { return dos_local_time(file.date, file.time); }

}  // namespace brosk::cab
