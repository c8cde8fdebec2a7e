// The single-compressed-file branch: the decoded stream becomes one file named after the archive.
#include <fmt/format.h>

#include "codecs/stream_decoder.hpp"
#include "extract/entry_output.hpp"
#include "extract/extensions.hpp"
#include "formats/format_branches.hpp"

namespace brosk {
namespace {

// notes.txt.gz gives notes.txt and DATA.GZ gives DATA; a name without a known compression extension
// (backup.tgz, photo.raw.Z) gets ".out" after it, so that the output never takes the archive's own name.
std::string output_name(std::string_view archive_name) {
  const auto extension = lower_extension(archive_name);
  if (extension && is_one_of(*extension, single_stream_extensions))
    return std::string(archive_name.substr(0, archive_name.size() - extension->size() - 1));
  return fmt::format("{}.out", archive_name);
}

}  // namespace

FormatResult extract_single_stream(FormatRun& run) {
  auto decoder = open_stream_decoder(run.stream, run.input, stream_input_block);
  if (!decoder) return std::unexpected(map_io_error(std::move(decoder).error()));
  FormatResult result;
  {
    EntryOutput output(run.run);
    auto written = write_entry_file(output, output_name(run.archive_name), std::nullopt, **decoder);
    if (!written) result = std::unexpected(map_io_error(std::move(written).error()));
  }
  decoder->reset();
  return fold_format_result(std::move(result), run.kind, run.stream, run.run.guard(), run.run.progress());
}

}  // namespace brosk
