// The RAR 1.5-4.x generation behind the reader interface.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/rar/rar_reader.hpp"

namespace brosk::rar {

// Walks the blocks after the marker at sig_offset (7 bytes long): main header, file headers, new and old
// sub-blocks (stepped over), the end of the archive; encrypted headers with the password.
RarResult<std::unique_ptr<RarArchive>> open_rar4(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                  std::uint64_t sig_offset, const RarOptions& options);

// The names of the format: OEM bytes, or the "unicode" form that packs UTF-16 against the OEM bytes
// after a zero byte, or UTF-8 (from systems that store it); the result is UTF-8.
std::string rar4_entry_name(std::span<const std::uint8_t> stored, bool unicode_flag, bool utf8_host);

}  // namespace brosk::rar
