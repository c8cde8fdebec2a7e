/*
 * Decides what a file is from its leading bytes, in a fixed order of tests where the first match
 * wins. kind_of_file tries the KLNA and ZIP marks through separate short reads, then reads one
 * larger block for the other signatures, the ISO mark and a plain TAR header. If only a stream
 * compression matches, the file is rewound and its start decoded to tell a compressed TAR from a
 * single compressed file. Failures to open, read or seek end as "no match" or Unknown;
 * probe_readable exists to recover the reason afterwards.
 */
#include "actions/kind_detection.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "extract/extensions.hpp"
#include "codecs/stream_decoder.hpp"
#include "platform/file.hpp"

namespace brosk {
namespace {

// Just enough for the ISO test below: five bytes at offset 32769 end at 32774.
constexpr std::size_t sniff_size = 32774;
constexpr std::size_t tar_block = 512;

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool starts_with_text(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

// A ZIP archive begins with a local header, an end record (an empty archive), a spanning marker, or the
// "PK00" marker of a split archive. Other files may start with "PK" too: a TAR whose first member is
// named "PKGBUILD", for one.
bool has_zip_signature(const std::filesystem::path& file) {
  auto opened = File::open_read(file);
  if (!opened) return false;
  std::array<std::uint8_t, 4> head{};
  // A file shorter than four bytes fails here and so is no ZIP.
  if (!read_exact(*opened, head)) return false;
  if (head[0] != 'P' || head[1] != 'K') return false;
  return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8) ||
         (head[2] == '0' && head[3] == '0');
}

// Whether the stream decodes to at least one full TAR header. Any failure means no.
bool holds_tar(StreamKind kind, Reader& file) {
  auto decoder = open_stream_decoder(kind, file);
  if (!decoder) return false;
  std::array<std::uint8_t, tar_block> probe{};
  auto count = read_prefix(probe, std::move(*decoder));
  // A stream that decodes to fewer than 512 bytes cannot hold a header, so a short compressed text
  // stays a plain compressed file.
  return count && *count == tar_block && is_tar_header(probe);
}

}  // namespace

IoResult<void> probe_readable(const std::filesystem::path& file) {
  auto opened = File::open_read(file);
  if (!opened) return std::unexpected(std::move(opened).error());
  std::array<std::uint8_t, 1> first{};
  for (;;) {
    auto n = opened->read(first);
    if (n) return {};
    // An interrupted read says nothing about the file and is tried again. A read of zero bytes
    // counts as success, which is why an empty file passes.
    if (n.error().kind() != IoErrorKind::Interrupted) return std::unexpected(std::move(n).error());
  }
}

bool is_klna_file(const std::filesystem::path& path) {
  auto opened = File::open_read(path);
  if (!opened) return false;
  std::array<std::uint8_t, 4> head{};
  if (!read_exact(*opened, head)) return false;
  return starts_with_text(head, "KLNA");
}

bool is_tar_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < tar_block) return false;
  // The magic alone is enough; the checksum is consulted only for headers without it.
  if (std::memcmp(bytes.data() + 257, "ustar", 5) == 0) return true;

  // The checksum field: octal digits, padded with NULs and spaces on either side, one "+" allowed.
  // Any byte outside ASCII (valid UTF-8 or not) fails the digit test below.
  std::size_t begin = 148;
  std::size_t end = 156;
  while (begin < end && (bytes[begin] == 0 || bytes[begin] == ' ')) ++begin;
  while (end > begin && (bytes[end - 1] == 0 || bytes[end - 1] == ' ')) --end;
  if (begin < end && bytes[begin] == '+') ++begin;
  // A field of nothing but NULs and spaces has no digits, so a block of zeros is rejected here.
  if (begin == end) return false;
  std::uint64_t stored = 0;
  // The digits "0001750" followed by a NUL give octal 1750, which is 512 + 448 + 40 = 1000.
  for (std::size_t i = begin; i < end; ++i) {
    if (bytes[i] < '0' || bytes[i] > '7') return false;
    stored = stored * 8 + (bytes[i] - '0');
  }
  if (stored > UINT32_MAX) return false;

  std::uint64_t sum = 0;
  // The checksum is defined with its own eight bytes taken as spaces, so they add 8 * 32 = 256
  // whatever they hold.
  for (std::size_t i = 0; i < tar_block; ++i) sum += (i >= 148 && i < 156) ? 0x20 : bytes[i];
  return sum == stored && bytes[0] != 0;
}

StreamKind detect_stream_kind(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  if (starts_with(bytes, {0x1F, 0x8B})) return StreamKind::Gzip;
  if (starts_with_text(bytes, "BZh")) return StreamKind::Bzip2;
  if (bytes.size() >= 6 && starts_with(bytes, {0xFD, 0x37, 0x7A, 0x58, 0x5A})) return StreamKind::Xz;
  if (starts_with_text(bytes, "LZIP")) return StreamKind::Lzip;
  if (starts_with(bytes, {0x28, 0xB5, 0x2F, 0xFD})) return StreamKind::Zstd;
  if (starts_with(bytes, {0x04, 0x22, 0x4D, 0x18})) return StreamKind::Lz4;
  // Raw LZMA has no signature: only its name and a plausible properties byte tell it.
  const auto extension = lower_extension(file_name);
  // A properties byte encodes (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, so larger
  // values cannot be LZMA. The 13 bytes are the full header.
  if (extension && (*extension == "lzma" || *extension == "tlz"))
    return bytes.size() >= 13 && bytes[0] < 225 ? StreamKind::Lzma : StreamKind::None;
  return StreamKind::None;
}

DetectedKind kind_of_file(const std::filesystem::path& file) {
  constexpr DetectedKind unknown{ArchiveKind::Unknown, StreamKind::None};
  // The caller gets Unknown both for an unreadable file and for an unfamiliar one, since these
  // helpers answer false on failure and the tests go on.
  if (is_klna_file(file)) return {ArchiveKind::Klna, StreamKind::None};
  if (has_zip_signature(file)) return {ArchiveKind::Zip, StreamKind::None};

  const std::filesystem::path name = file.filename();
  auto opened = File::open_read(file);
  if (!opened) return unknown;
  File& input = *opened;
  if (!input.seek(0)) return unknown;
  std::vector<std::uint8_t> sniff(sniff_size, 0);
  auto read = read_full(input, sniff);
  if (!read) return unknown;
  // The view covers only what was read, so the zero filling of the buffer is never taken for file
  // content in a short file.
  const std::span<const std::uint8_t> bytes(sniff.data(), *read);
  // The block has moved the file position; the stream decoder in holds_tar has to start at byte 0.
  if (!input.seek(0)) return unknown;

  auto kind = [](ArchiveKind archive) { return DetectedKind{archive, StreamKind::None}; };
  if (starts_with(bytes, {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C})) return kind(ArchiveKind::SevenZip);
  if (starts_with(bytes, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07})) return kind(ArchiveKind::Rar);
  if (starts_with_text(bytes, "RE~^")) return kind(ArchiveKind::Rar);
  if (starts_with_text(bytes, "MSCF")) return kind(ArchiveKind::Cab);
  if (starts_with(bytes, {0x60, 0xEA})) return kind(ArchiveKind::Arj);
  // The method mark sits at offset 2, as in "-lh5-"; the byte at offset 5 names the variant and is
  // left open.
  if (bytes.size() >= 7 && bytes[2] == '-' && bytes[3] == 'l' && (bytes[4] == 'h' || bytes[4] == 'z') &&
      bytes[6] == '-')
    return kind(ArchiveKind::Lzh);
  // Only a completely filled block reaches offset 32773, so the size test keeps the comparison
  // inside the bytes read.
  if (bytes.size() == sniff_size && std::memcmp(bytes.data() + 32769, "CD001", 5) == 0)
    return kind(ArchiveKind::Iso);
  if (is_tar_header(bytes)) return kind(ArchiveKind::Tar);

  const StreamKind stream = detect_stream_kind(bytes, name.native());
  if (stream == StreamKind::None) return unknown;
  const bool inner_tar = holds_tar(stream, input);
  if (!input.seek(0)) return unknown;
  // The stream kind is kept in both cases, because the driver needs it to decompress before it can
  // read any TAR inside.
  return {inner_tar ? ArchiveKind::Tar : ArchiveKind::Compressed, stream};
}

}  // namespace brosk
