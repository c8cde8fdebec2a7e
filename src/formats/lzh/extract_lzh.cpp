/*
 * Extracts the archive entry by entry in one forward pass, where each header decides whether the
 * entry is passed over, made as a folder or decoded to a file. Whatever the entry's branch did,
 * skip_rest runs before next reads the following header. The first error ends the run.
 */
#include "formats/lzh/extract_lzh.hpp"

#include <fmt/format.h>

#include "extract/entry_output.hpp"
#include "formats/lzh/lzh_reader.hpp"
#include "extract/safe_path.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {

namespace {

std::unexpected<ArchiveError> lzh_message(const std::string& text) {
  return std::unexpected(ArchiveError::message(fmt::format("{}: {}", "LZH", text)));
}

}  // namespace

ArchiveError map_lzh_error(const IoError& error) { return ArchiveError::message(fmt::format("{}: {}", "LZH", error.message())); }

std::expected<void, ArchiveError> extract_lzh(Reader& reader, const ExtractRequest& request, ExtractGuard&,
                                              JobProgress& progress) {
  lzh::LzhReader lzh(reader);
  auto header = lzh.next();
  if (!header) return std::unexpected(map_lzh_error(header.error()));
  // No header is an error only here; after at least one entry it is the normal end of the loop.
  if (!*header) return std::unexpected(map_lzh_error(lzh::header_error("header not found")));
  EntryOutput output(request, progress);
  while (*header) {
    // This refers into header, so it must not be used once next has assigned a new one below.
    const lzh::LzhHeader& h = **header;
    const std::string name = lzh::entry_name(h);
    if (h.is_link()) {
      // A link is neither a folder nor a file here.
    } else if (h.is_directory()) {
      if (auto made = create_entry_dir(output, name); !made) return std::unexpected(map_io_error(std::move(made).error()));
    } else if (!lzh::has_decoder(h)) {
      const auto rel = safe_relative_path(name);
      // An entry with an unusable path or outside the selection falls through to skip_rest, so its
      // method does not matter.
      if (rel && is_selected(request.selection, *rel)) {
        return lzh_message(fill_placeholders(
            localized("непідтримуваний метод стиснення у «{0}»", "unsupported compression method in “{0}”"), name));
      }
    } else {
      // The result is dereferenced unchecked, so this must stay behind the has_decoder test above.
      lzh::EntryData& data = *lzh.open_data();
      auto written = write_entry_file(output, name, lzh::modified_time(h), data);
      if (!written) return std::unexpected(map_io_error(std::move(written).error()));
      // A false result from write_entry_file skips the CRC comparison.
      if (*written && data.crc() != h.crc) return lzh_message("CRC-16 file checksum mismatch");
    }
    if (auto skipped = lzh.skip_rest(); !skipped) return std::unexpected(map_lzh_error(skipped.error()));
    header = lzh.next();
    if (!header) return std::unexpected(map_lzh_error(header.error()));
  }
  return {};
}

}  // namespace brosk
