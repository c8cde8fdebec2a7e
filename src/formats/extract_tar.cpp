// The TAR branch: our forward-only reader over the archive or its decoded stream, driven by the entry
// loop; regular files and folders are written, every other entry type is passed over.
#include <limits>

#include "codecs/stream_decoder.hpp"
#include "core/file_time.hpp"
#include "extract/entry_loop.hpp"
#include "formats/format_branches.hpp"
#include "formats/tar/tar_reader.hpp"

namespace brosk {
namespace {

// A TAR time as a file time; nothing past the last one (only base-256 fields reach that far, and a
// negative base-256 time reads as such a number too).
EntryTime tar_file_time(std::optional<std::uint64_t> seconds) {
  if (!seconds) return EntryTime::none();
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (*seconds > (max - file_time_unix_epoch) / file_time_ticks_per_second) return EntryTime::none();
  return EntryTime::file_time(*seconds * file_time_ticks_per_second + file_time_unix_epoch);
}

class TarEntries final : public EntryReader {
 public:
  explicit TarEntries(Reader& source) : tar_(source) {}

  std::expected<std::optional<ArchiveEntry>, ArchiveError> next_entry() override {
    auto next = tar_.next();
    if (!next) return std::unexpected(map_io_error(std::move(next).error()));
    if (!*next) return std::nullopt;
    const TarEntry& tar = **next;
    ArchiveEntry entry;
    entry.raw_name = tar.path;
    entry.coding = NameCoding::Utf8;
    switch (tar.kind) {
      case TarEntryKind::File: entry.kind = EntryKind::File; break;
      case TarEntryKind::Directory: entry.kind = EntryKind::Folder; break;
      case TarEntryKind::Other: entry.kind = EntryKind::Other; break;  // links, devices, FIFOs, sparse, globals
    }
    entry.size = tar.size;
    entry.packed_size = tar.size;
    entry.modified = tar_file_time(tar.mtime);
    return entry;
  }

  std::expected<Reader*, ArchiveError> entry_data() override { return &tar_.data(); }

 private:
  TarReader tar_;
};

FormatResult extract_entries(Reader& source, FormatRun& run) {
  EntryOutput output(run.run);
  TarEntries entries(source);
  return run_entry_loop(output, entries);
}

}  // namespace

FormatResult extract_tar(FormatRun& run) {
  if (run.stream == StreamKind::None) return extract_entries(run.input, run);
  auto decoder = open_stream_decoder(run.stream, run.input, stream_input_block);
  if (!decoder) return std::unexpected(map_io_error(std::move(decoder).error()));
  return extract_entries(**decoder, run);
}

}  // namespace brosk
