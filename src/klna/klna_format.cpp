/*
 * Reads and builds the byte layout of a .klna container: the header, the frames, the bytes that
 * tie a frame to its header and position, and the padding of the last frame. The header is kept
 * both as parsed fields and as raw bytes, because the raw bytes go into the data built for each
 * frame. Lengths taken from the file are checked before a buffer is sized by them. Padding and its
 * removal mirror each other, so a change to one needs the same change in the other.
 */
#include "klna/klna_format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "locales/localized.hpp"
#include "progress/progress_reader.hpp"

namespace brosk {

namespace {

// Not localised on purpose: the job thread looks for this text to report a missing volume.
constexpr const char* truncated = "файл обрізано";

KlnaError damaged(const char* text) { return KlnaError::damaged(text); }

// Both header readers share the checks; they differ only in how they read.
template <class ExactRead>
KlnaResult<KlnaHeader> parse_header(ExactRead&& read_exact_bytes) {
  std::array<std::uint8_t, klna_fixed_header_bytes> fixed{};
  if (auto r = read_exact_bytes(std::span<std::uint8_t>(fixed)); !r) return std::unexpected(map_read_error(r.error()));

  if (std::memcmp(fixed.data(), "KLNA", 4) != 0)
    return std::unexpected(damaged(localized("немає сигнатури KLNA", "no KLNA signature")));
  const std::uint8_t version = fixed[4];
  if (version == 1)
    return std::unexpected(damaged(localized(
        "архів старого формату BROSK 1.0.0 (v1) — відкрийте його BROSK 1.5.0 або старішим і запакуйте знову",
        "archive in the old BROSK 1.0.0 format (v1) — open it with BROSK 1.5.0 or older and pack it again")));
  if (version != 2)
    return std::unexpected(KlnaError::damaged(
        fmt::format("{} {} — {}", localized("непідтримувана версія", "unsupported version"), version,
                    localized("оновіть BROSK", "please update BROSK"))));
  // The cipher is checked before the content type and the KDF, although it follows them in the file.
  if (fixed[7] != 1)
    return std::unexpected(
        KlnaError::damaged(fmt::format("{} {}", localized("невідомий шифр", "unknown cipher"), fixed[7])));
  if (fixed[5] > 1)
    return std::unexpected(KlnaError::damaged(
        fmt::format("{} {}", localized("невідомий тип вмісту", "unknown content type"), fixed[5])));
  if (fixed[6] != 1)
    return std::unexpected(
        KlnaError::damaged(fmt::format("{} {}", localized("невідомий KDF", "unknown KDF"), fixed[6])));

  KlnaHeader header;
  header.version = version;
  header.content_type = fixed[5];
  // Numbers are little-endian. Bytes 17 to 19 are not interpreted, but they stay in header_bytes
  // with the rest.
  header.kdf.memory_kib = load_le32(&fixed[8]);
  header.kdf.passes = load_le32(&fixed[12]);
  header.kdf.lanes = fixed[16];
  if (header.kdf.memory_kib < 8 || header.kdf.passes == 0 || header.kdf.lanes == 0)
    return std::unexpected(damaged(localized("некоректні параметри KDF", "invalid KDF parameters")));
  std::copy_n(&fixed[20], klna_salt_bytes, header.salt.begin());

  std::array<std::uint8_t, 2> length_bytes{};
  if (auto r = read_exact_bytes(std::span<std::uint8_t>(length_bytes)); !r)
    return std::unexpected(map_read_error(r.error()));
  const std::size_t name_length = load_le16(length_bytes.data());
  if (name_length > klna_max_name_bytes)
    return std::unexpected(damaged(localized("завелика назва", "name is too long")));

  // Rebuilds the header exactly as it was read: fixed part, two length bytes, name. A 5-byte name
  // gives the fixed size plus 7, and an empty name is accepted.
  header.header_bytes.resize(klna_fixed_header_bytes + 2 + name_length);
  std::copy(fixed.begin(), fixed.end(), header.header_bytes.begin());
  header.header_bytes[klna_fixed_header_bytes] = length_bytes[0];
  header.header_bytes[klna_fixed_header_bytes + 1] = length_bytes[1];
  auto name_bytes = std::span(header.header_bytes).subspan(klna_fixed_header_bytes + 2);
  if (auto r = read_exact_bytes(name_bytes); !r) return std::unexpected(map_read_error(r.error()));
  header.name.assign(name_bytes.begin(), name_bytes.end());
  if (!is_valid_utf8(header.name))
    return std::unexpected(damaged(localized("назва не є UTF-8", "name is not UTF-8")));
  return header;
}

}  // namespace

IoResult<void> read_exact_cancellable(Reader& reader, std::span<std::uint8_t> buffer, JobProgress& progress) {
  ProgressReader counted(reader, progress);
  return read_exact(counted, buffer);
}

// Running out of bytes counts as damage to the file; other read errors, cancellation among them,
// stay I/O errors.
KlnaError map_read_error(IoError error) {
  if (error.kind() == IoErrorKind::UnexpectedEof) return KlnaError::damaged(truncated);
  return KlnaError::io(std::move(error));
}

KlnaError invalid_frame_error() { return damaged(localized("некоректний кадр", "invalid frame")); }

KlnaResult<KlnaHeader> read_klna_header(Reader& reader, JobProgress& progress) {
  return parse_header([&](std::span<std::uint8_t> buffer) { return read_exact_cancellable(reader, buffer, progress); });
}

KlnaResult<KlnaHeader> read_klna_header(Reader& reader) {
  return parse_header([&](std::span<std::uint8_t> buffer) { return read_exact(reader, buffer); });
}

KlnaHeader build_klna_header(const KdfParams& params, std::span<const std::uint8_t, klna_salt_bytes> salt) {
  KlnaHeader header;
  header.kdf = params;
  std::copy(salt.begin(), salt.end(), header.salt.begin());
  // Starting from zeros also settles what is not written below: bytes 17 to 19 and the two length
  // bytes at the end, which therefore announce an empty name.
  header.header_bytes.assign(klna_fixed_header_bytes + 2, 0);
  std::uint8_t* p = header.header_bytes.data();
  std::memcpy(p, "KLNA", 4);
  p[4] = 2;  // version
  p[5] = 1;  // content: a ZIP stream
  p[6] = 1;  // Argon2id
  p[7] = 1;  // Kalyna-256
  store_le32(p + 8, params.memory_kib);
  store_le32(p + 12, params.passes);
  p[16] = params.lanes;
  std::copy(salt.begin(), salt.end(), p + 20);
  return header;
}

// A frame is a flag byte, a 4-byte length, the data and the tag. The frame is changed only after
// flag and length have passed the check; a failure after that leaves it partly filled.
KlnaResult<void> read_klna_frame(Reader& reader, KlnaFrame& frame, JobProgress& progress) {
  std::uint8_t flag = 0;
  if (auto r = read_exact_cancellable(reader, std::span(&flag, 1), progress); !r) {
    // The end of the file is noticed here when it falls exactly between two frames. The message
    // still begins with the fixed truncation text, so a search for that text finds it too.
    if (r.error().kind() == IoErrorKind::UnexpectedEof)
      return std::unexpected(KlnaError::damaged(
          fmt::format("{}: {}", truncated, localized("відсутній останній кадр", "the last frame is missing"))));
    return std::unexpected(KlnaError::io(std::move(r).error()));
  }
  std::array<std::uint8_t, 4> length_bytes{};
  if (auto r = read_exact_cancellable(reader, length_bytes, progress); !r)
    return std::unexpected(map_read_error(std::move(r).error()));
  const std::uint32_t length = load_le32(length_bytes.data());
  // A frame that is not the last must be exactly full. The last one must be a non-zero multiple of
  // 32 that fits the frame buffer: 64 passes, while 0 and 33 are refused, as is any flag above 1.
  const bool valid = flag == 0   ? length == klna_frame_plain_bytes
                     : flag == 1 ? length >= 32 && length <= klna_frame_buffer_bytes && length % 32 == 0
                                 : false;
  if (!valid) return std::unexpected(invalid_frame_error());

  frame.last = flag;
  frame.data.resize(length);
  if (auto r = read_exact_cancellable(reader, frame.data.span(), progress); !r)
    return std::unexpected(map_read_error(std::move(r).error()));
  if (auto r = read_exact_cancellable(reader, frame.tag, progress); !r)
    return std::unexpected(map_read_error(std::move(r).error()));
  return {};
}

// Lays out header, 8-byte index, last flag and the marker 0x80, then zeros up to a multiple of 32.
// A 60-byte header uses 70 bytes and gives a length of 96, with 26 zeros; a 54-byte one uses
// exactly 64 and gets none. Since index and flag are included, the same data at another position,
// or with the flag changed, yields different bytes. The caller must use only the returned length,
// as the rest of the buffer is left alone.
std::size_t write_frame_ad(std::span<const std::uint8_t> header_bytes, std::uint64_t index, std::uint8_t last,
                           std::span<std::uint8_t, klna_max_frame_ad_bytes> out) {
  const std::size_t used = header_bytes.size() + 10;
  const std::size_t length = (used + 31) / 32 * 32;
  std::copy(header_bytes.begin(), header_bytes.end(), out.begin());
  store_le64(out.data() + header_bytes.size(), index);
  out[header_bytes.size() + 8] = last;
  out[header_bytes.size() + 9] = 0x80;
  std::fill(out.begin() + used, out.begin() + length, std::uint8_t{0});
  return length;
}

std::vector<std::uint8_t> build_frame_ad(std::span<const std::uint8_t> header_bytes, std::uint64_t index,
                                         std::uint8_t last) {
  std::array<std::uint8_t, klna_max_frame_ad_bytes> buffer{};
  const std::size_t length = write_frame_ad(header_bytes, index, last, buffer);
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + length);
}

// The index fills the first 8 bytes, little-endian, and the rest stay zero, so different indexes
// give different blocks.
KalynaBlock frame_counter_block(std::uint64_t index) {
  KalynaBlock block{};
  store_le64(block.data(), index);
  return block;
}

void pad_last_frame(SecureBuffer& data) {
  const std::size_t content = data.size();
  // Adds between 1 and 32 bytes, so there is room for the marker even when the content is already
  // a multiple of 32: 45 bytes become 64, 32 become 64 and 0 become 32. The old size is saved
  // first because the marker goes right behind the content.
  data.resize((content / 32 + 1) * 32);  // new bytes are zero
  data[content] = 0x80;
}

// Undoes pad_last_frame by searching backwards for the marker. With 64 bytes and 0x80 at offset
// 45, the loop steps from 64 down to 46 and the result is 45. Content that itself ends in zeros or
// 0x80 is kept, because the marker added by the padding comes after it and is met first.
KlnaResult<std::size_t> last_frame_content_length(std::span<const std::uint8_t> plaintext) {
  const auto bad = [] { return std::unexpected(damaged(localized("пошкоджене доповнення", "damaged padding"))); };
  // Shorter input would make the unsigned subtraction below wrap round.
  if (plaintext.size() < 32) return bad();
  // Only the final 32 bytes may hold the marker, so the search stops there.
  const std::size_t floor = plaintext.size() - 32;
  std::size_t i = plaintext.size();
  while (i > floor && plaintext[i - 1] == 0) --i;
  // Stopping at the floor means the final 32 bytes are all zero. That test must come first: for a
  // 32-byte frame the floor is 0, and i - 1 would index outside the data.
  if (i == floor || plaintext[i - 1] != 0x80) return bad();
  return i - 1;
}

}  // namespace brosk
