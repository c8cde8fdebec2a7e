#include "guid_text.hpp"

#include <fmt/format.h>

namespace brosk::shell {

std::string guid_text(const com::GUID& guid) {
  const auto* d = guid.data4;
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}", guid.data1,
                     guid.data2, guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

}  // namespace brosk::shell
