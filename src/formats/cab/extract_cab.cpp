/*
 * Extracts a cabinet in two passes. The first goes over the parsed tables and settles each file's
 * output name and whether it is wanted, and plan() passes that choice to the cabinet reader. The
 * second opens and writes the wanted files in the same table order, which open_file() requires.
 */
#include "formats/cab/extract_cab.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "formats/cab/cab_reader.hpp"
#include "extract/entry_output.hpp"
#include "extract/safe_path.hpp"

namespace brosk {

namespace {

std::unexpected<ArchiveError> cab_message(const IoError& error) {
  return std::unexpected(ArchiveError::message(fmt::format("{}: {}", "CAB", error.message())));
}

struct PlannedEntry {
  cab::CabEntry entry;
  std::string output_name;
  bool wanted = false;
};

}  // namespace

std::expected<void, ArchiveError> extract_cab(SeekReader& reader, const ExtractRequest& request, ExtractGuard&,
                                              JobProgress& progress) {
  auto cabinet = cab::CabReader::open(reader);
  if (!cabinet) return cab_message(cabinet.error());

  // Every entry is known, and whether it will be written, before anything is decompressed.
  std::vector<PlannedEntry> entries;
  // One flag for each row of the file table, indexed by CabEntry::index.
  std::vector<bool> wanted((*cabinet)->tables().files.size(), false);
  cab::CabEntryIter iter((*cabinet)->tables());
  while (auto entry = iter.next()) {
    PlannedEntry planned{std::move(*entry), {}, false};
    planned.output_name = planned.entry.name;
    // "docs\a.txt" becomes "docs/a.txt" before the path check, so the check and the output see the
    // same separators.
    std::replace(planned.output_name.begin(), planned.output_name.end(), '\\', '/');
    const auto rel = safe_relative_path(planned.output_name);
    planned.wanted = rel && is_selected(request.selection, *rel);
    wanted[planned.entry.index] = planned.wanted;
    entries.push_back(std::move(planned));
  }
  (*cabinet)->plan(wanted);

  EntryOutput output(request, progress);
  for (const PlannedEntry& e : entries) {
    if (!e.wanted) continue;
    auto data = (*cabinet)->open_file(e.entry.index);
    if (!data) return cab_message(data.error());
    // The data reader is valid only until the next open_file, so each file is written completely
    // within its turn.
    auto written = write_entry_file(output, e.output_name, e.entry.modified, **data);
    if (!written) return std::unexpected(map_io_error(std::move(written).error()));
  }
  return {};
}

}  // namespace brosk
