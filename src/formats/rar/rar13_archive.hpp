// The RAR 1.3/1.4 generation ("RE~^") behind the reader interface.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "formats/rar/rar_reader.hpp"

namespace brosk::rar {

// Reads the main header at sig_offset (the signature is its first 4 bytes) and the file headers after
// it up to the end of the stream; this generation has no end block and no header checksums. Nothing is
// decrypted while opening: only the data of entries is encrypted.
RarResult<std::unique_ptr<RarArchive>> open_rar13(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                   std::uint64_t sig_offset, const RarOptions& options);

// The 16-bit checksum this generation keeps for each entry's data, continued from `sum` (0 at the
// start): every byte is added, then the sum is rotated left by one bit.
std::uint16_t rar13_checksum(std::uint16_t sum, std::span<const std::uint8_t> data);

}  // namespace brosk::rar
