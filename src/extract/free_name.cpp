/*
 * Picks names by looking at the disk, then lets a non-replacing rename settle whether the name was
 * really free. A look alone reserves nothing, so the move loop starts a new search whenever the
 * rename finds the name taken. archive_stem is separate and works on text only.
 */
#include "extract/free_name.hpp"

#include <fmt/format.h>

#include <optional>

#include "core/utf8.hpp"
#include "extract/extensions.hpp"
#include "locales/localized.hpp"
#include "platform/fs.hpp"

namespace brosk {
namespace {

constexpr int max_move_attempts = 10;

bool is_taken(const std::filesystem::path& path) { return symlink_metadata(path).has_value(); }

}  // namespace

std::filesystem::path free_name_in(const std::filesystem::path& folder, std::string_view name, bool is_directory) {
  std::filesystem::path candidate = folder / std::string(name);
  if (!is_taken(candidate)) return candidate;
  std::string_view stem = name;
  std::optional<std::string_view> extension;
  const std::size_t dot = name.rfind('.');
  // "photos.tar.gz" splits into "photos.tar" and "gz", so the second candidate is "photos.tar
  // (2).gz"; a folder of that name becomes "photos.tar.gz (2)".
  if (!is_directory && dot != std::string_view::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  // Numbering starts at 2 because the plain name counts as the first.
  for (std::uint64_t k = 2;; ++k) {
    candidate = folder / (extension ? fmt::format("{} ({}).{}", stem, k, *extension) : fmt::format("{} ({})", stem, k));
    if (!is_taken(candidate)) return candidate;
  }
}

IoError no_free_name_error() {
  return IoError(IoErrorKind::Other, localized("не вдалося підібрати вільне ім'я", "could not find a free name"));
}

IoResult<std::filesystem::path> move_to_free_name_with(const RenameNoReplace& rename,
                                                       const std::filesystem::path& source,
                                                       const std::filesystem::path& folder, std::string_view name,
                                                       bool is_directory) {
  // Each attempt searches again from the plain name, so a name freed meanwhile can be used. The
  // limit keeps a rename that reports AlreadyExists every time from looping forever.
  for (int attempt = 0; attempt < max_move_attempts; ++attempt) {
    std::filesystem::path candidate = free_name_in(folder, name, is_directory);
    auto moved = rename(source, candidate);
    if (moved) return candidate;
    // Only a taken name is worth another try; a different name wouldn't cure other errors.
    if (moved.error().kind() != IoErrorKind::AlreadyExists) return std::unexpected(std::move(moved).error());
  }
  return io_fail(no_free_name_error());
}

IoResult<std::filesystem::path> move_to_free_name(const std::filesystem::path& source,
                                                  const std::filesystem::path& folder, std::string_view name,
                                                  bool is_directory) {
  return move_to_free_name_with(rename_no_replace, source, folder, name, is_directory);
}

std::string archive_stem(std::string_view file_name) {
  // A name that is not UTF-8 is kept whole: its "extension" may be half of a broken character.
  if (!is_valid_utf8(file_name)) return std::string(file_name);
  const auto ext = lower_extension(file_name);
  if (!ext) return std::string(file_name);
  std::string_view shortened = file_name.substr(0, file_name.rfind('.'));
  // A second cut is made only after a single-stream extension: "photos.tar.xz" loses "xz", then
  // the four characters of ".tar". "photos.tar.tgz" stops at "photos.tar", and ".tar.gz" gives
  // ".tar", since a leading dot starts no extension, so the result is never cut to nothing.
  if (!is_one_of(*ext, compressed_tar_extensions) && is_one_of(*ext, single_stream_extensions) &&
      lower_extension(shortened) == "tar") {
    shortened.remove_suffix(4);
  }
  return std::string(shortened);
}

}  // namespace brosk
