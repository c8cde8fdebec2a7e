/*
 * Turns the chosen paths into an entry list, has it compressed into an output under a temporary
 * name, and moves the finished archive to its final name last. pack_archive drives this:
 * collect_pack_inputs makes the list, one of two helpers writes the ZIP or .klna stream, and the
 * final branch finishes, measures and moves a single file or a set of volumes. The ZipOutput
 * travels by move into the helper and back. Once it is open, an early return relies on a local
 * TempFiles to delete what was written.
 */
#include "archive/pack_archive.hpp"

#include <fmt/format.h>

#include <set>

#include "actions/archive_names.hpp"
#include "archive/pack_error.hpp"
#include "archive/temp_files.hpp"
#include "archive/zip_create.hpp"
#include "core/utf8.hpp"
#include "locales/localized.hpp"
#include "platform/case_fold.hpp"
#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "platform/system_info.hpp"
#include "extract/free_name.hpp"
#include "extract/temp_dir.hpp"
#include "volumes/volume_names.hpp"

namespace brosk {

namespace {

ActionError path_message(const char* uk, const char* en, const std::filesystem::path& path) {
  return ActionError::message(fmt::format("{}: {}", localized(uk, en), utf8_lossy(path.native())));
}

// The first of name, "stem (2).ext", "stem (3).ext", … whose lower-case form is not in `taken`.
std::string unique_top_level_name(const std::string& name, std::set<std::string>& taken) {
  // `taken` holds lower-case forms, but the result keeps its case: with "readme.txt" taken,
  // "README.txt" becomes "README (2).txt".
  std::string candidate = name;
  if (taken.count(unicode_lower(candidate))) {
    const auto dot = name.rfind('.');
    // The last dot splits the name unless it is the first character: "a.tar.gz" gives "a.tar
    // (2).gz", ".profile" gives ".profile (2)".
    const bool split = dot != std::string::npos && dot != 0;
    for (std::uint64_t k = 2;; ++k) {
      candidate = split ? fmt::format("{} ({}).{}", name.substr(0, dot), k, name.substr(dot + 1))
                        : fmt::format("{} ({})", name, k);
      if (!taken.count(unicode_lower(candidate))) break;
    }
  }
  // The chosen name is recorded too, so a third "a.txt" moves on to "a (3).txt".
  taken.insert(unicode_lower(candidate));
  return candidate;
}

// Files the pack deletes unless it succeeds: the temporary archive or every volume written so far.
class TempFiles {
 public:
  ~TempFiles() { delete_temp_files(paths_); }
  void add(const std::filesystem::path& path) { paths_.push_back(path); }
  // Success: nothing is deleted.
  void keep() { paths_.clear(); }

 private:
  std::vector<std::filesystem::path> paths_;
};

// Takes the output by value and gives it back only on success; on an error it is already closed
// when the caller's TempFiles deletes the files.
std::expected<ZipOutput, ActionError> pack_into_zip(const PackArchiveRequest& request, std::span<const InputEntry> list,
                                                   ZipOutput output, std::uint64_t input_bytes, JobProgress& progress) {
  progress.set_phase(request.password ? Phase::CompressingAndEncrypting : Phase::Compressing);
  progress.start_stage(input_bytes);
  const unsigned threads = request.threads ? request.threads : std::max(processor_count(), 1u);
  auto made = create_zip_parallel(list, std::move(output), progress, threads, request.password);
  if (!made) return std::unexpected(action_error_from_archive(std::move(made).error()));
  return std::move(*made);
}

std::expected<ZipOutput, ActionError> pack_into_klna(const PackArchiveRequest& request, std::span<const InputEntry> list,
                                                    ZipOutput output, std::uint64_t input_bytes, JobProgress& progress) {
  // The key is derived while the writer starts, so the byte-counting stage begins only after that.
  progress.set_phase(Phase::DerivingKey);
  const KlnaSaltSource salts = request.klna_salts ? request.klna_salts : KlnaSaltSource(random_array<klna_salt_bytes>);
  auto writer = start_klna_writer(std::move(output), *request.password, request.klna_cost, salts);
  if (!writer) return std::unexpected(pack_error_from_result(std::move(writer).error()));
  progress.set_phase(Phase::CompressingAndEncrypting);
  progress.start_stage(input_bytes);
  auto made = create_zip_into_klna(list, std::move(*writer), progress);
  if (!made) return std::unexpected(action_error_from_archive(std::move(made).error()));
  auto finished = finish_klna_writer(std::move(*made));
  if (!finished) return std::unexpected(pack_error_from_result(std::move(finished).error()));
  return std::move(*finished);
}

}  // namespace

std::expected<std::vector<InputEntry>, ActionError> collect_pack_inputs(const std::vector<std::filesystem::path>& inputs,
                                                                         JobProgress& progress) {
  // Every input is examined before any folder is walked, so a missing last path fails at once, not
  // after a long walk.
  for (const auto& path : inputs) {
    if (!file_metadata(path)) return std::unexpected(path_message("шлях не існує", "path does not exist", path));
  }
  progress.set_phase(Phase::Preparing);
  std::vector<InputEntry> list;
  std::set<std::string> taken;
  for (const auto& path : inputs) {
    auto meta = file_metadata(path);
    if (!meta) return std::unexpected(action_error_from_io(std::move(meta).error()));
    const std::string own = utf8_lossy(path.filename().native());
    // A path such as "docs/", with a trailing slash, has an empty filename and ends here.
    if (own.empty()) return std::unexpected(path_message("немає назви", "no name", path));
    const std::string name = unique_top_level_name(own, taken);
    if (meta->type != FileType::Directory) {
      list.push_back(InputEntry{path, name, meta->size, meta->modified, false});
      continue;
    }
    // The folder's own record goes in before its contents, with size 0 so that it adds nothing to
    // the byte total. The walk gets the unique name, so two input folders called "a" stay apart as
    // "a" and "a (2)".
    list.push_back(InputEntry{path, name, 0, meta->modified, true});
    if (auto walked = walk_sorted(path, name, list, progress); !walked)
      return std::unexpected(action_error_from_io(std::move(walked).error()));
  }
  return list;
}

IoResult<std::uint64_t> total_size_of_files(const std::vector<std::filesystem::path>& paths) {
  std::uint64_t total = 0;
  for (const auto& path : paths) {
    auto meta = file_metadata(path);
    if (!meta) return std::unexpected(std::move(meta).error());
    total += meta->size;
  }
  return total;
}

std::expected<PackedArchive, ActionError> pack_archive(const PackArchiveRequest& request, JobProgress& progress) {
  if (request.inputs.empty())
    return std::unexpected(ActionError::message(localized("немає шляхів для архівації", "nothing to archive")));
  auto list = collect_pack_inputs(request.inputs, progress);
  if (!list) return std::unexpected(std::move(list).error());

  PackedArchive result;
  for (const InputEntry& entry : *list) {
    if (!entry.is_folder) ++result.files;
    result.input_bytes += entry.size;
  }
  // Kalyna counts only together with a password; without one the request gives a plain .zip.
  const bool klna = request.password && request.encryption == PackEncryption::Kalyna;
  result.zip_aes = request.password && !klna;
  std::string name;
  if (request.archive_name) {
    auto valid = validate_archive_name(*request.archive_name);
    if (!valid) return std::unexpected(ActionError::message(std::move(valid).error()));
    name = std::move(*valid);
  } else {
    name = default_archive_name(request.inputs);
  }
  // "a.txt" has no parent path and so uses ".", while "docs/a.txt" uses "docs".
  const std::filesystem::path first = request.inputs.front();
  const std::filesystem::path folder = first.has_parent_path() ? first.parent_path() : std::filesystem::path(".");

  // Declared before `output` and `made`, so it is destroyed after them and deletes files that are
  // no longer held open. The volume callback below also refers to it.
  TempFiles temp_files;
  std::optional<ZipOutput> output;
  std::filesystem::path temp_path;
  if (request.volume_size) {
    // Volume paths reach temp_files through the callback, so a job that stops part-way knows which
    // ones to delete.
    temp_path = temp_path_in(folder, "part");
    output.emplace(ZipOutput::volumes(VolumeWriter(temp_path, *request.volume_size,
                                                   [&](const std::filesystem::path& v) { temp_files.add(v); })));
  } else {
    auto created = create_temp_file_in(folder, "part");
    if (!created) return std::unexpected(action_error_from_io(std::move(created).error()));
    temp_path = *dismiss_temp_dir_guard(created->guard);
    temp_files.add(temp_path);
    output.emplace(ZipOutput::single_file(std::move(created->file)));
  }

  // The output moves into the helper; from here on only `made` may be used.
  auto made = klna ? pack_into_klna(request, *list, std::move(*output), result.input_bytes, progress)
                   : pack_into_zip(request, *list, std::move(*output), result.input_bytes, progress);
  if (!made) return std::unexpected(std::move(made).error());

  const char* extension = klna ? "klna" : "zip";
  const std::string wanted = name + "." + extension;
  if (!made->is_volumes()) {
    // Finished and closed before the move, so that a failed last write or close is reported while
    // the archive still has its temporary name and can be deleted.
    auto file = finish_single_file_output(made->take_single_file());
    if (!file) return std::unexpected(action_error_from_io(std::move(file).error().first));
    if (auto closed = file->close(); !closed) return std::unexpected(action_error_from_io(std::move(closed).error()));
    auto meta = file_metadata(temp_path);
    if (!meta) return std::unexpected(action_error_from_io(std::move(meta).error()));
    result.output_bytes = meta->size;
    auto moved = move_to_free_name(temp_path, folder, wanted, false);
    if (!moved) return std::unexpected(action_error_from_io(std::move(moved).error()));
    result.archive = std::move(*moved);
  } else {
    auto volumes = finish_zip_output(made->take_volumes());
    if (!volumes) return std::unexpected(action_error_from_io(std::move(volumes).error()));
    // Sizes are read before the renaming, while the files still have the paths in *volumes.
    auto total = total_size_of_files(*volumes);
    if (!total) return std::unexpected(action_error_from_io(std::move(total).error()));
    result.output_bytes = *total;
    auto placed = finalize_volume_names(*volumes, folder, name, extension);
    if (!placed) return std::unexpected(action_error_from_io(std::move(placed).error()));
    result.archive = std::move(*placed);
    result.volumes = static_cast<std::uint32_t>(volumes->size());
  }
  // Must stay after the last step that can fail: called earlier, it would leave temporary files
  // behind on an error.
  temp_files.keep();
  return result;
}

}  // namespace brosk
