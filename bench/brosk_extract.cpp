// A headless extraction driver for benchmarks and tests: extracts one archive the way the extraction
// job does (kind detection, a temporary folder beside the archive, extraction, the move to a free name,
// the Mark of the Web) and prints the result. Not a user feature.
//
//   bench_brosk_extract [--password TEXT] [--test] [--threads N] [--inflate zlib|isal] ARCHIVE
//
// Exit codes: 0 success, 1 failure, 2 password required or wrong, 3 cancelled, 64 bad usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "extract/archive_error.hpp"
#include "actions/kind_detection.hpp"
#include "progress/job_progress.hpp"
#include "extract/extract_request.hpp"
#include "locales/localized.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "volumes/archive_reader.hpp"
#include "extract/free_name.hpp"
#include "extract/temp_dir.hpp"
#include "volumes/volume_set.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk;

struct Options {
  std::optional<std::string> password;
  bool test = false;
  std::optional<unsigned> threads;
  InflateBackend inflate = default_inflate_backend();
  fs::path archive;
};

int usage() {
  std::fputs("usage: bench_brosk_extract [--password TEXT] [--test] [--threads N] [--inflate zlib|isal] ARCHIVE\n",
             stderr);
  return 64;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  bool have_archive = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--password") {
      const char* v = value();
      if (!v) return std::nullopt;
      o.password = v;
    } else if (a == "--test") {
      o.test = true;
    } else if (a == "--threads") {
      const char* v = value();
      if (!v) return std::nullopt;
      char* end = nullptr;
      unsigned long n = std::strtoul(v, &end, 10);
      if (*end != '\0' || n > 64) return std::nullopt;
      o.threads = static_cast<unsigned>(n);
    } else if (a == "--inflate") {
      const char* v = value();
      if (!v) return std::nullopt;
      if (std::string_view(v) == "zlib") o.inflate = InflateBackend::Zlib;
      else if (std::string_view(v) == "isal") o.inflate = InflateBackend::Isal;
      else return std::nullopt;
    } else if (!have_archive && !a.starts_with("--")) {
      o.archive = a;
      have_archive = true;
    } else {
      return std::nullopt;
    }
  }
  if (!have_archive) return std::nullopt;
  return o;
}

int fail(const std::string& text, int code = 1) {
  fmt::print(stderr, "failed: {}\n", text);
  return code;
}

int fail(const ArchiveError& error) {
  int code = 1;
  if (error.kind() == ArchiveError::Kind::PasswordRequired || error.kind() == ArchiveError::Kind::WrongPassword) code = 2;
  if (error.kind() == ArchiveError::Kind::Cancelled) code = 3;
  return fail(display_archive_error(error), code);
}

int run(const Options& o) {
  auto meta = file_metadata(o.archive);
  if (!meta || meta->type == FileType::Directory)
    return fail(fmt::format("{}: {}", localized("файл не існує", "file does not exist"), o.archive.string()));

  fs::path archive_path = o.archive;
  std::optional<std::vector<fs::path>> volumes;
  VolumeSet set = find_volumes(o.archive);
  if (auto* missing = std::get_if<VolumeSetMissing>(&set)) return fail(missing_volume_message(*missing));
  if (auto* numbered = std::get_if<VolumeSetNumbered>(&set)) {
    archive_path = numbered->archive;
    volumes = numbered->volumes;
  }
  const fs::path first_file = volumes ? volumes->front() : archive_path;

  const DetectedKind kind = kind_of_path(o.archive);
  if (kind.archive != ArchiveKind::Zip)
    return fail(localized("невідомий формат архіву (підтримуються ZIP, .klna, 7z, RAR, TAR, gz, bz2, xz, zst, lz4, "
                          "CAB, LZH, ISO, ARJ)",
                          "unknown archive format (supported: ZIP, .klna, 7z, RAR, TAR, gz, bz2, xz, zst, lz4, CAB, "
                          "LZH, ISO, ARJ)"));

  auto reader = open_archive_reader(archive_path, volumes);
  if (!reader) return fail(display_archive_error(map_io_error(std::move(reader).error())));

  JobProgress progress;
  progress.set_phase(Phase::Extracting);
  UnzipOptions options;
  options.workers = o.threads;
  options.inflate = o.inflate;
  std::optional<std::vector<std::uint8_t>> password_bytes;
  if (o.password) password_bytes.emplace(o.password->begin(), o.password->end());
  std::optional<std::span<const std::uint8_t>> password;
  if (password_bytes) password = std::span<const std::uint8_t>(*password_bytes);

  if (o.test) {
    ExtractRequest request;
    auto result = extract_zip_parallel(std::move(*reader), request, password, progress, options);
    if (!result) return fail(result.error());
    fmt::print("tested: {} ({} bytes)\n", o.archive.string(), progress.bytes_done());
    return 0;
  }

  fs::path folder = archive_path.parent_path();
  if (folder.empty()) folder = ".";
  auto temp = create_temp_dir_in(folder);
  if (!temp) return fail(display_archive_error(map_io_error(std::move(temp).error())));
  TempDirGuard guard = std::move(*temp);

  ExtractRequest request;
  request.destination = guard.path();
  request.zone = read_zone_identifier(first_file);
  auto result = extract_zip_parallel(std::move(*reader), request, password, progress, options);
  if (!result) return fail(result.error());
  const std::uint64_t size = progress.bytes_done();

  auto entries = list_directory(guard.path());
  if (!entries) return fail(display_archive_error(map_io_error(std::move(entries).error())));
  if (entries->empty()) return fail(localized("архів порожній", "the archive is empty"));
  IoResult<fs::path> moved = fs::path();
  if (entries->size() == 1) {
    const DirEntry& only = entries->front();
    moved = move_to_free_name(guard.path() / only.name, folder, only.name, only.type == DirEntryType::Directory);
    remove_temp_dir(guard);
  } else {
    std::string stem = archive_stem(archive_path.filename().string());
    if (stem.empty()) stem = localized("Архів", "Archive");
    moved = move_to_free_name(guard.path(), folder, stem, true);
    if (moved) (void)dismiss_temp_dir_guard(guard);
  }
  if (!moved) return fail(display_archive_error(map_io_error(std::move(moved).error())));
  fmt::print("extracted: {} ({} bytes)\n", moved->string(), size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) return usage();
  return run(*options);
}
