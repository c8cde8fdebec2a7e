// A headless extraction driver for benchmarks, tests and scripts/extract: extracts one archive through
// extract_archive (the extraction job's own steps) and prints the result.
//
//   bench_brosk_extract [--password TEXT] [--test] [--threads N] [--inflate zlib|isal] ARCHIVE
//
// Exit codes: 0 success, 1 failure, 2 password required or wrong, 3 cancelled, 64 bad usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "actions/extract_archive.hpp"
#include "progress/job_progress.hpp"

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

int fail(const ActionError& error) {
  int code = 1;
  if (error.kind() == ActionError::Kind::PasswordRequired || error.kind() == ActionError::Kind::WrongPassword) code = 2;
  if (error.kind() == ActionError::Kind::Cancelled) code = 3;
  fmt::print(stderr, "failed: {}\n", display_action_error(error));
  return code;
}

int run(const Options& o) {
  JobProgress progress;
  ExtractTuning tuning;
  tuning.zip.workers = o.threads;
  tuning.zip.inflate = o.inflate;
  std::optional<std::span<const std::uint8_t>> password;
  if (o.password) password = std::span(reinterpret_cast<const std::uint8_t*>(o.password->data()), o.password->size());

  if (o.test) {
    auto tested = test_archive(o.archive, password, progress, tuning);
    if (!tested) return fail(tested.error());
    fmt::print("tested: {} ({} bytes)\n", o.archive.string(), *tested);
    return 0;
  }
  auto extracted = extract_archive(o.archive, password, progress, tuning);
  if (!extracted) return fail(extracted.error());
  fmt::print("extracted: {} ({} bytes)\n", extracted->destination.string(), extracted->size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) return usage();
  return run(*options);
}
