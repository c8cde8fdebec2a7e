// The branch of a kind whose reader is not built yet: a clear message instead of a guess.
#include <array>

#include "formats/format_branches.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {

FormatResult not_supported_yet(FormatRun& run) {
  const std::array<std::string, 1> label{archive_kind_label(run.kind, run.stream)};
  return std::unexpected(
      ArchiveError::message(fill_placeholders(localized("{0}: ще не підтримується", "{0}: not supported yet"), label)));
}

}  // namespace brosk
