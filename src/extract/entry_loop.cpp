/*
 * Pulls entries from a reader one at a time, turns each stored name into text, and hands folders
 * and selected files to the output functions. Each pass finishes with its entry before asking for
 * the next. The first error ends the run, and the loop does not undo earlier entries.
 */
#include "extract/entry_loop.hpp"

#include <cerrno>

#include "core/utf8.hpp"
#include "extract/dos_time.hpp"
#include "extract/oem_text.hpp"
#include "extract/safe_path.hpp"

namespace brosk {
namespace {

std::optional<std::uint64_t> modified_time(const EntryTime& time, DosTimeCache& dos) {
  switch (time.form) {
    case EntryTime::Form::Utc: return time.utc;
    case EntryTime::Form::DosLocal: return dos.local_time(time.dos_date, time.dos_time);
    case EntryTime::Form::None: break;
  }
  return std::nullopt;
}

}  // namespace

std::string entry_name_text(std::string_view raw_name, NameCoding coding) {
  switch (coding) {
    // Bytes that are valid UTF-8 are kept as they are, so a plain ASCII name never reaches the OEM
    // decoding.
    case NameCoding::Utf8OrOem: return is_valid_utf8(raw_name) ? std::string(raw_name) : oem_to_string(raw_name);
    case NameCoding::Oem: return oem_to_string(raw_name);
    case NameCoding::Utf8: break;
  }
  return utf8_lossy(raw_name);
}

ArchiveResult run_entry_loop(EntryOutput& output, EntryReader& reader, const EntryLoopRules& rules) {
  DosTimeCache dos_times;
  for (;;) {
    // Needed on each pass because folders and passed-over entries do not go through the copy loop,
    // which makes its own checks.
    if (output.progress().cancel_requested()) return std::unexpected(ArchiveError::cancelled());
    auto next = reader.next_entry();
    if (!next) return std::unexpected(std::move(next).error());
    if (!*next) return {};
    const ArchiveEntry& entry = **next;
    const std::string name = entry_name_text(entry.raw_name, entry.coding);

    if (entry.kind == EntryKind::Folder) {
      if (auto made = create_entry_dir(output, name); !made)
        return std::unexpected(map_entry_io_error(std::move(made).error(), name));
      continue;
    }
    if (entry.kind != EntryKind::File) continue;
    // An entry that is not written costs no decoding: the reader passes over its data.
    const auto safe = safe_relative_path(name);
    // The order matters: safe is dereferenced only once it is known to hold a path.
    if (!safe || !is_selected(output.request().selection, *safe)) continue;

    auto data = reader.entry_data();
    if (!data) return std::unexpected(std::move(data).error());
    // The returned bool is not looked at: false means an unsafe or unselected name, which the
    // check above has already ruled out.
    auto written = write_entry_file(output, name, modified_time(entry.modified, dos_times), **data);
    if (!written) {
      // A name too long fails when the file is made, before any data: it is not the data's error.
      if (written.error().os_code() == ENAMETOOLONG || !rules.data_error)
        return std::unexpected(map_entry_io_error(std::move(written).error(), name));
      return std::unexpected(rules.data_error(entry, std::move(written).error()));
    }
  }
}

}  // namespace brosk
