// The one entry loop of the extraction branches that write entries one after another: for each entry
// of an EntryReader, its name as text, the safe path and the selection, the folder or the output file
// (created exclusively, the guard counting every block before it is written, the time and the Mark of
// the Web), the progress's current name, the cancel flag, and the partial file removed on any failure.
//
// A branch adapts its reader to EntryReader and calls the loop; for TAR, roughly:
//
//   class TarEntries final : public EntryReader {
//    public:
//     explicit TarEntries(Reader& source) : tar_(source) {}
//     std::expected<std::optional<ArchiveEntry>, ArchiveError> next_entry() override {
//       auto next = tar_.next();
//       if (!next) return std::unexpected(map_io_error(std::move(next).error()));
//       if (!*next) return std::nullopt;
//       ArchiveEntry entry;
//       entry.raw_name = (*next)->path;
//       entry.kind = (*next)->kind == TarEntryKind::File ? EntryKind::File
//                    : (*next)->kind == TarEntryKind::Directory ? EntryKind::Folder : EntryKind::Other;
//       if ((*next)->mtime) entry.modified = EntryTime::file_time(file_time_from_unix(*(*next)->mtime));
//       return entry;
//     }
//     std::expected<Reader*, ArchiveError> entry_data() override { return &tar_.data(); }
//    private:
//     TarReader tar_;
//   };
//
//   ExtractRun run(request, progress, total);   // the driver's run context
//   EntryOutput output(run);
//   TarEntries entries(source);
//   ArchiveResult result = run_entry_loop(output, entries);   // then the driver's common tail
#pragma once

#include <functional>

#include "extract/archive_error.hpp"
#include "extract/entry_output.hpp"
#include "extract/entry_reader.hpp"

namespace brosk {

// Where the Parts' rules differ between formats.
struct EntryLoopRules {
  // How an error while an entry's data are read and written becomes the result (a read or decoding
  // error, a write error, a guard stop, a cancellation). Nothing: map_io_error. A branch whose format
  // says otherwise gives its own (a failed check of an encrypted entry read as a wrong password, a
  // reader's error worded with the format's label).
  std::function<ArchiveError(const ArchiveEntry&, IoError)> data_error;
};

// Runs through every entry of the reader in archive order:
//  1. the cancel flag: Cancelled when it is set;
//  2. the next entry (the reader's error ends the loop as it is; the end of the archive: success);
//  3. its name as text, by its coding;
//  4. a folder: create_entry_dir (its error ends the loop, map_io_error); any other kind but a file: nothing;
//  5. a file: skipped without reading its data when its name has no safe form or is not selected;
//     otherwise write_entry_file with the entry's time (a DOS local time converted once per distinct
//     value) and its data; an error ends the loop through rules.data_error.
// The guard's stop message and the other folding of the driver's tail are the caller's. On the
// calling thread only.
ArchiveResult run_entry_loop(EntryOutput& output, EntryReader& reader, const EntryLoopRules& rules = {});

// The text of a stored name by its coding.
std::string entry_name_text(std::string_view raw_name, NameCoding coding);

}  // namespace brosk
