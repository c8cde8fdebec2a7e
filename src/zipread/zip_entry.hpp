// One entry of a ZIP archive as its central directory (or local header) describes it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zipread/zip_error.hpp"

namespace brosk {

template <class T>
using ZipResult = std::expected<T, ZipError>;

// Method numbers the reader knows.
inline constexpr std::uint16_t zip_method_stored = 0;
inline constexpr std::uint16_t zip_method_deflate = 8;
inline constexpr std::uint16_t zip_method_deflate64 = 9;
inline constexpr std::uint16_t zip_method_bzip2 = 12;
inline constexpr std::uint16_t zip_method_lzma = 14;
inline constexpr std::uint16_t zip_method_zstd = 93;
inline constexpr std::uint16_t zip_method_xz = 95;
inline constexpr std::uint16_t zip_method_ppmd = 98;
inline constexpr std::uint16_t zip_method_aes = 99;

// General-purpose flag bits.
inline constexpr std::uint16_t zip_flag_encrypted = 1u << 0;
inline constexpr std::uint16_t zip_flag_lzma_eos = 1u << 1;
inline constexpr std::uint16_t zip_flag_data_descriptor = 1u << 3;
inline constexpr std::uint16_t zip_flag_strong_encryption = 1u << 6;
inline constexpr std::uint16_t zip_flag_utf8 = 1u << 11;

// The MS-DOS directory attribute in the low byte of the external attributes.
inline constexpr std::uint32_t zip_dos_directory_attribute = 0x10;

// The WinZip AES extra record (identifier 0x9901).
struct ZipAesInfo {
  std::uint16_t vendor_version = 0;  // 1 = AE-1 (CRC-32 checked), 2 = AE-2 (CRC-32 not stored)
  std::uint8_t strength = 0;         // 1, 2, 3 = AES-128, AES-192, AES-256
  std::uint16_t method = 0;          // the compression method under the encryption
};

struct ZipEntry {
  std::vector<std::uint8_t> name;  // raw bytes, in no particular encoding
  bool utf8 = false;               // general-purpose bit 11
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;        // as stored: 99 for WinZip AES entries
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;  // absolute position in the stream (a prefix already added)
  std::uint32_t external_attributes = 0;
  std::optional<ZipAesInfo> aes;
  // The modification time in UTC (100-ns ticks since 1601) from the NTFS (0x000A) or extended timestamp
  // (0x5455) record, when the entry has one; else only the creator's local DOS time is known.
  std::optional<std::uint64_t> utc_modified;

  bool encrypted() const { return (flags & zip_flag_encrypted) != 0; }
  bool has_data_descriptor() const { return (flags & zip_flag_data_descriptor) != 0; }
  // A folder marked only by the MS-DOS directory attribute, as some Windows tools write them: no trailing
  // slash, no data.
  bool dos_folder() const {
    return (external_attributes & zip_dos_directory_attribute) != 0 && uncompressed_size == 0;
  }
  // The compression method of the data once decrypted (the AES record's method for WinZip AES entries).
  std::uint16_t real_method() const { return method == zip_method_aes && aes ? aes->method : method; }
};

// Applies the ZIP64 (0x0001), WinZip AES (0x9901), NTFS (0x000A) and extended timestamp (0x5455) records
// of an extra field to the entry. ZIP64 fields are read only for the values whose 32-bit form is
// saturated (0xFFFFFFFF), in the order uncompressed size, compressed size, local header offset, as the
// central directory stores them. The NTFS time wins over the extended timestamp (it is the finer one); a
// time record too short for its time, or a zero NTFS time, is passed over. Returns an InvalidArchive
// error when a needed ZIP64 field or the AES record is cut short.
ZipResult<void> apply_extra_fields(ZipEntry& entry, std::span<const std::uint8_t> extra);

// The UTC modification time (100-ns ticks since 1601) that an extra field's NTFS or extended timestamp
// record holds, chosen as apply_extra_fields chooses it; nothing when it holds neither. The same in a
// local header's extra field, whose extended timestamp also starts with the modification time. Pure.
std::optional<std::uint64_t> extra_field_modified_time(std::span<const std::uint8_t> extra);

}  // namespace brosk
