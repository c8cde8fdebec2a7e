// The RAR 5.0 generation behind the reader interface.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/rar/rar_reader.hpp"

namespace brosk::rar {

// Walks the headers after the signature at sig_offset (8 bytes long): main, file, service, encryption
// and end headers with their extra records. Service headers are stepped over.
RarResult<std::unique_ptr<RarArchive>> open_rar5(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                  std::uint64_t sig_offset, const RarOptions& options);

}  // namespace brosk::rar
