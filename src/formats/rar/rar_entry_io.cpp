/*
 * Moves an entry's decoded bytes to the caller's writer. extract_entry obtains the writer from the
 * sink and runs the decode callback on it, and copy_stored is the plain copy for uncompressed
 * data. ChecksumWriter can stand between a decoder and the writer to sum what passes.
 */
#include "formats/rar/rar_entry_io.hpp"

#include <zlib.h>

#include <vector>

namespace brosk::rar {

IoResult<std::size_t> ChecksumWriter::write(std::span<const std::uint8_t> data) {
  // The inner writer comes first, so the checksums and the count leave out data whose write
  // failed.
  BROSK_TRY(write_all(inner_, data));
  crc_ = static_cast<std::uint32_t>(::crc32_z(crc_, data.data(), data.size()));
  if (blake2_) blake2_->update(data);
  count_ += data.size();
  return data.size();
}

RarResult<void> copy_stored(Reader& in, std::optional<std::uint64_t> size, Writer& out, const CancelToken& token) {
  std::vector<std::uint8_t> buffer(1 << 20);
  // An unknown size becomes the largest count, so in practice the end of the source ends the loop.
  // A known size of 2.5 MiB is copied as 1, 1 and 0.5 MiB.
  std::uint64_t left = size.value_or(~std::uint64_t{0});
  while (left > 0) {
    if (token.is_set()) return rar_fail(RarError::cancelled());
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    auto got = read_full(in, std::span(buffer.data(), want));
    if (!got) return rar_fail(RarError::from_io(got.error()));
    if (*got == 0) {
      if (!size) break;
      return rar_damaged("the archive ends inside an entry");
    }
    auto w = write_all(out, std::span(buffer.data(), *got));
    if (!w) return rar_fail(RarError::from_io(w.error()));
    left -= *got;
  }
  return {};
}

// I/O errors share the category Other with damage, so the category alone can't tell them apart.
RarError as_entry_error(RarError error, bool encrypted) {
  // Reading and writing errors keep their own text; only damage of the data points at the password.
  if (encrypted && error.category() == RarErrorCategory::Other && !error.is_io()) return RarError::wrong_password();
  return error;
}

RarError split_entry_error() { return RarError::damaged("the entry continues in another volume, which is not read"); }

RarResult<void> extract_entry(const RarEntry& entry, bool split, bool encrypted, const RarOptions& options,
                              const RarEntrySink& sink, const std::function<RarResult<void>(Writer&)>& decode) {
  if (options.cancel.is_set()) return rar_fail(RarError::cancelled());
  // Tested before the sink is asked, so no writer is made for an entry that can't be completed.
  if (split) return rar_fail(split_entry_error());
  auto writer = sink(entry);
  if (!writer) return std::unexpected(writer.error());
  if (entry.is_directory) return {};
  if (auto r = decode(**writer); !r) return rar_fail(as_entry_error(r.error(), encrypted));
  return from_io((*writer)->flush());
}

}  // namespace brosk::rar
