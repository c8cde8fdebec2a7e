/*
 * Walks an ARJ archive header by header and writes the files and folders to be extracted through
 * one EntryOutput. Each turn of the loop takes the next header and then either passes over that
 * entry's data with skip() or streams them from open_data() into write_entry_file, so one entry is
 * dealt with before the next header is asked for. The first error ends the run.
 */
#include "formats/arj/extract_arj.hpp"

#include <fmt/format.h>

#include "formats/arj/arj_reader.hpp"
#include "extract/entry_output.hpp"
#include "extract/safe_path.hpp"

namespace brosk {

namespace {

std::unexpected<ArchiveError> arj_message(const IoError& error) {
  return std::unexpected(ArchiveError::message(fmt::format("ARJ: {}", error.message())));
}

std::unexpected<ArchiveError> io_failure(IoError error) { return std::unexpected(map_io_error(std::move(error))); }

// Compares the raw byte, so a type value the enum does not list simply gives false.
bool is_file(std::uint8_t type) {
  return type == static_cast<std::uint8_t>(arj::FileType::Binary) || type == static_cast<std::uint8_t>(arj::FileType::Text);
}

}  // namespace

std::expected<void, ArchiveError> extract_arj(SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                                              ExtractGuard& /*guard*/) {
  auto reader = arj::ArjReader::open(input);
  if (!reader) return arj_message(reader.error());
  EntryOutput output(request, progress);
  for (;;) {
    auto header = reader->next();
    if (!header) return arj_message(header.error());
    // Success holding an empty optional means the end of the archive.
    if (!*header) return {};
    const arj::ArjHeader& h = **header;
    const std::string name = arj::entry_name(h);

    if (h.file_type == static_cast<std::uint8_t>(arj::FileType::Directory)) {
      if (auto made = create_entry_dir(output, name); !made) return io_failure(std::move(made).error());
      if (auto skipped = reader->skip(); !skipped) return io_failure(std::move(skipped).error());
      continue;
    }
    // Comments, volume and chapter labels and unknown types hold nothing to extract; unsafe and
    // unselected entries cost one seek and no decoding.
    const auto rel = is_file(h.file_type) ? safe_relative_path(name) : std::nullopt;
    if (!rel || !is_selected(request.selection, *rel)) {
      if (auto skipped = reader->skip(); !skipped) return io_failure(std::move(skipped).error());
      continue;
    }

    auto data = reader->open_data();
    if (!data) return arj_message(data.error());
    auto written = write_entry_file(output, name, arj::modified_time(h), **data);
    if (!written) {
      // write_entry_file returns one error for both sides of the copy. The data reader's failed()
      // tells them apart: decoding errors get the "ARJ: " text, the rest go through map_io_error.
      if ((*data)->failed()) return arj_message(written.error());
      return io_failure(std::move(written).error());
    }
  }
}

}  // namespace brosk
