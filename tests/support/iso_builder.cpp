/*
 * Builds the pieces of an ISO 9660 image as plain byte vectors and writes them to a file at the
 * sectors the test chose. System use entries go into a record's fields, records go into a
 * directory, and directories, descriptors and file data are put into an IsoImage, which holds them
 * by start sector until write. Nothing here allocates sectors or checks that references and
 * lengths agree, so a test can describe a broken image as easily as a sound one.
 */
#include "support/iso_builder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace brosk::test {
namespace {

constexpr std::size_t sector_size = 2048;

// Stores a number in ISO 9660's both-endian form, eight bytes from at: little-endian first, then
// big-endian. 0x0102 becomes 02 01 00 00 00 00 01 02.
void put32_both(IsoBytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    out[at + 7 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The length byte counts the four header bytes too, so a body may have at most 251 bytes before it
// wraps.
IsoBytes susp(const char* signature, const IsoBytes& body) {
  IsoBytes out{static_cast<std::uint8_t>(signature[0]), static_cast<std::uint8_t>(signature[1]),
               static_cast<std::uint8_t>(4 + body.size()), 1};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

IsoBytes with_root(std::uint8_t type, std::uint32_t root_sector, std::uint32_t root_length) {
  IsoBytes d(sector_size, 0);
  d[0] = type;
  std::memcpy(d.data() + 1, "CD001", 5);
  d[6] = 1;
  // The one-byte identifier makes this record exactly 34 bytes, the room a descriptor has for it
  // at offset 156.
  const IsoBytes root = iso_record({std::string(1, '\0'), root_sector, root_length, 0x02});
  std::memcpy(d.data() + 156, root.data(), root.size());
  return d;
}

}  // namespace

IsoBytes iso_record(const IsoRecordFields& fields) {
  const std::size_t n = fields.identifier.size();
  // Keeps the system use area at an even offset: an 8-byte identifier ends at 41 and gets one pad
  // byte, a 1-byte identifier ends at 34 and gets none.
  const std::size_t pad = n % 2 == 0 ? 1 : 0;
  const std::size_t length = 33 + n + pad + fields.system_use.size();
  // The record's length is stored in a single byte, so a longer one could not be described.
  if (length > 255) throw std::invalid_argument("record longer than 255 bytes");
  IsoBytes r(length, 0);
  r[0] = static_cast<std::uint8_t>(length);
  r[1] = fields.extended_attribute;
  put32_both(r, 2, fields.sector);
  put32_both(r, 10, fields.length);
  std::memcpy(r.data() + 18, fields.time.data(), 7);
  r[25] = fields.flags;
  r[28] = 1;  // volume sequence number
  r[32] = static_cast<std::uint8_t>(n);
  std::copy(fields.identifier.begin(), fields.identifier.end(), r.begin() + 33);
  std::copy(fields.system_use.begin(), fields.system_use.end(), r.begin() + static_cast<std::ptrdiff_t>(33 + n + pad));
  return r;
}

IsoBytes susp_nm(std::string_view name, std::uint8_t flags) {
  IsoBytes body{flags};
  body.insert(body.end(), name.begin(), name.end());
  return susp("NM", body);
}

// Points to a continuation area, where further entries of the same record are found: its sector,
// the offset in it and its length, each in both-endian form, 28 bytes with the header.
IsoBytes susp_ce(std::uint32_t sector, std::uint32_t offset, std::uint32_t length) {
  IsoBytes body(24, 0);
  IsoBytes both(8, 0);
  auto place = [&](std::size_t at, std::uint32_t value) {
    put32_both(both, 0, value);
    std::memcpy(body.data() + at, both.data(), 8);
  };
  place(0, sector);
  place(8, offset);
  place(16, length);
  return susp("CE", body);
}

// Rock Ridge's child link: the record carrying it stands in for a directory that was moved to the
// given sector. The moved directory's own record is marked with susp_re.
IsoBytes susp_cl(std::uint32_t sector) {
  IsoBytes body(8, 0);
  put32_both(body, 0, sector);
  return susp("CL", body);
}

IsoBytes susp_re() { return susp("RE", {}); }

IsoBytes iso_directory(std::uint32_t self, std::uint32_t parent, const std::vector<IsoBytes>& records) {
  // Both records start with length 0. Only the "." record is given its real length below, once the
  // size is known; ".." keeps 0.
  std::vector<IsoBytes> all{iso_record({std::string(1, '\0'), self, 0, 0x02}),
                            iso_record({std::string(1, '\1'), parent, 0, 0x02})};
  all.insert(all.end(), records.begin(), records.end());
  IsoBytes out;
  for (const IsoBytes& r : all) {
    const std::size_t used = out.size() % sector_size;
    // A record may not cross a sector boundary. With 2000 bytes used, a 60-byte record would end
    // at 2060, so 48 zeros are added first; one ending exactly at 2048 stays.
    if (used + r.size() > sector_size) out.resize(out.size() + sector_size - used, 0);
    out.insert(out.end(), r.begin(), r.end());
  }
  // Rounds up to whole sectors, 2100 bytes to 4096. This comes before the length is stored,
  // because that length includes the padding.
  out.resize((out.size() + sector_size - 1) / sector_size * sector_size, 0);
  // The "." record carries the directory's own length.
  put32_both(out, 10, static_cast<std::uint32_t>(out.size()));
  return out;
}

IsoImage& IsoImage::primary(std::uint32_t root_sector, std::uint32_t root_length, std::uint32_t at) {
  return put(at, with_root(1, root_sector, root_length));
}

IsoImage& IsoImage::joliet(std::uint32_t root_sector, std::uint32_t root_length, std::uint32_t at) {
  IsoBytes d = with_root(2, root_sector, root_length);
  // The escape sequence "%/E" marks the descriptor as Joliet, whose names are big-endian UCS-2.
  // iso_record copies identifiers unchanged, so the test must pass them already encoded.
  d[88] = 0x25;
  d[89] = 0x2F;
  d[90] = 0x45;
  return put(at, d);
}

IsoImage& IsoImage::descriptor(std::uint8_t type, std::uint32_t at) {
  IsoBytes d(sector_size, 0);
  d[0] = type;
  std::memcpy(d.data() + 1, "CD001", 5);
  d[6] = 1;
  return put(at, d);
}

IsoImage& IsoImage::put(std::uint32_t sector, IsoBytes bytes) {
  // Putting bytes at the same start sector again replaces the earlier ones.
  sectors_[sector] = std::move(bytes);
  return *this;
}

void IsoImage::write(const std::filesystem::path& path, std::uint64_t size) const {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  std::uint64_t end = size;
  // Pieces are written in ascending sector order, so where two overlap, the one starting later
  // wins.
  for (const auto& [sector, bytes] : sectors_) {
    const std::uint64_t at = std::uint64_t{sector} * sector_size;
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("cannot write " + path.string());
    end = std::max<std::uint64_t>(end, at + bytes.size());
  }
  // At least the 32774 bytes by which an image is recognised.
  end = std::max<std::uint64_t>(end, 20 * sector_size);
  // The end is never below the last byte written, so this only extends the file and cuts nothing
  // off. An empty image with size 0 becomes 40960 bytes.
  if (::ftruncate(fd, static_cast<off_t>(end)) != 0) throw std::runtime_error("cannot size " + path.string());
  ::close(fd);
}

}  // namespace brosk::test
