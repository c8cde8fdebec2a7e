// The extraction command (scripts/extract runs it; benchmarks and tests run it directly): extracts one
// archive through extract_archive, the extraction job's own steps, and prints where the result went.
// The usage text below says what it takes and what its exit codes mean.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "actions/extract_archive.hpp"
#include "locales/localized.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/fs.hpp"
#include "progress/job_progress.hpp"
#include "terminal_progress.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk;

// These values are also written out in usage_text, so a change here needs the same change there.
constexpr int exit_failed = 1;
constexpr int exit_password = 2;
constexpr int exit_cancelled = 3;
constexpr int exit_usage = 64;

constexpr const char* usage_text =
    "usage: scripts/extract ARCHIVE [--password TEXT] [--test] [--threads N] [--inflate zlib|isal] [--stream-only]\n"
    "\n"
    "Extracts ARCHIVE beside itself: a single top-level item lands there as it is, several land in a folder\n"
    "named after the archive; a name already taken becomes \"name (2)\", so nothing is overwritten. Any\n"
    "volume of a numbered set (x.zip.001, x.zip.002, ...) stands for the whole set.\n"
    "\n"
    "  --password TEXT      the password of encrypted entries\n"
    "  --test               read and check every entry, write nothing\n"
    "  --threads N          worker threads, 0 to 64 (default: one per processor, at most 16)\n"
    "  --inflate zlib|isal  the inflate library of parallel extraction\n"
    "  --stream-only        parallel extraction reads the archive on one thread only (for comparison)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 password required or wrong, 3 cancelled, 64 bad usage.\n";

// An unset password differs from an empty one, and unset threads differ from an explicit 0, which
// the command line accepts. That is why both are optional.
struct Options {
  std::optional<std::string> password;
  bool test = false;
  std::optional<unsigned> threads;
  InflateBackend inflate = default_inflate_backend();
  bool stream_only = false;
  fs::path archive;
};
// The two ways parse() can end without options to run. They stay apart because help goes to
// standard output with code 0, while bad usage goes to standard error with code 64.
struct ShowHelp {};
struct BadUsage {
  std::string text;
};
using Parsed = std::variant<Options, ShowHelp, BadUsage>;

// Reads the arguments from left to right and stops at the first help request or error, so
// "--threads 99 -h" reports the thread count and does not show the help.
Parsed parse(int argc, char** argv) {
  Options o;
  bool have_archive = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* v = nullptr;
    if (a == "--password" || a == "--threads" || a == "--inflate") {
      if (i + 1 >= argc) return BadUsage{fmt::format("{} needs a value", a)};
      // The next argument is taken as the value whatever it looks like: "--password --test" sets
      // the password to "--test" and does not turn on test mode. Advancing i keeps the value from
      // being read again as an option.
      v = argv[++i];
    }
    if (a == "-h" || a == "--help") {
      return ShowHelp{};
    } else if (a == "--password") {
      o.password = v;
    } else if (a == "--test") {
      o.test = true;
    } else if (a == "--stream-only") {
      o.stream_only = true;
    } else if (a == "--threads") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(v, &end, 10);
      // strtoul itself would skip leading spaces and accept a sign, so the first character must be
      // a digit; this refuses "", " 4", "+4" and "-1". The check on end refuses "4x", and a number
      // too large for the type comes back as the maximum, which is above 64.
      if (*v < '0' || *v > '9' || *end != '\0' || n > 64)
        return BadUsage{fmt::format("--threads: “{}” is not a whole number from 0 to 64", v)};
      o.threads = static_cast<unsigned>(n);
    } else if (a == "--inflate") {
      if (std::string_view(v) == "zlib") o.inflate = InflateBackend::Zlib;
      else if (std::string_view(v) == "isal") o.inflate = InflateBackend::Isal;
      else return BadUsage{fmt::format("--inflate: “{}” is neither zlib nor isal", v)};
    } else if (a.starts_with("-") && a.size() > 1) {
      // A lone "-" does not get here and is taken as an archive path. An archive whose name begins
      // with a dash can be given as "./-x.zip".
      return BadUsage{fmt::format("unknown option “{}”", a)};
    } else if (have_archive) {
      return BadUsage{fmt::format("one archive at a time: “{}” would be a second one", a)};
    } else {
      o.archive = a;
      // A separate flag, because an empty argument also counts as the archive and would leave the
      // path empty.
      have_archive = true;
    }
  }
  if (!have_archive) return BadUsage{"no archive given"};
  return o;
}

// Returns the code it was given, so a caller can report and leave in one statement.
int fail(const std::string& text, int code = exit_failed) {
  fmt::print(stderr, "failed: {}\n", text);
  return code;
}

// Turns the kind of error into the exit code a script can test. The two password kinds also get a
// hint naming the option; any kind without its own case exits with 1.
int fail(const ActionError& error) {
  switch (error.kind()) {
    case ActionError::Kind::PasswordRequired:
      return fail(fmt::format("{} ({})", display_action_error(error),
                              localized("вкажіть його через --password", "give it with --password")),
                  exit_password);
    case ActionError::Kind::WrongPassword:
      return fail(fmt::format("{} ({})", display_action_error(error),
                              localized("спробуйте інший через --password", "try another one with --password")),
                  exit_password);
    case ActionError::Kind::Cancelled: return fail(display_action_error(error), exit_cancelled);
    default: return fail(display_action_error(error));
  }
}

// What the extraction itself would call a missing file or an unknown format, said more exactly: the
// job reports a folder as a missing file, and an empty file has no format at all.
std::optional<std::string> not_an_archive(const fs::path& path) {
  auto meta = file_metadata(path);
  // When the metadata cannot be read there is no better explanation to give, so the extraction
  // goes ahead and reports its own error.
  if (!meta) return std::nullopt;
  if (meta->type == FileType::Directory)
    return fmt::format("{}: {}", path.string(), localized("це тека, а не архів", "a folder, not an archive"));
  if (meta->type == FileType::Regular && meta->size == 0)
    return fmt::format("{}: {}", path.string(), localized("файл порожній (0 байтів)", "the file is empty (0 bytes)"));
  return std::nullopt;
}

// Checks the path first, then tests or extracts with the same tuning and password, and returns the
// process exit code.
int run(const Options& o) {
  if (auto why = not_an_archive(o.archive)) return fail(*why);
  JobProgress progress;
  ExtractTuning tuning;
  tuning.zip.workers = o.threads;
  tuning.zip.inflate = o.inflate;
  // The option is the inverse of the setting: --stream-only turns positioned reads off.
  tuning.zip.positioned_reads = !o.stream_only;
  std::optional<std::span<const std::uint8_t>> password;
  // The span only points into the string held by the options, which outlive both calls below. A
  // password given as empty text is passed on as a span of length 0, not as a missing one.
  if (o.password) password = std::span(reinterpret_cast<const std::uint8_t*>(o.password->data()), o.password->size());

  if (o.test) {
    std::expected<std::uint64_t, ActionError> tested;
    {
      // The inner block destroys the progress display before the result or an error is printed.
      // The result is declared outside the block so that it outlives the display.
      bench::TerminalProgress line(progress);
      tested = test_archive(o.archive, password, progress, tuning);
    }
    if (!tested) return fail(tested.error());
    fmt::print("tested: {} ({} bytes)\n", o.archive.string(), *tested);
    return 0;
  }
  std::expected<ExtractedOutput, ActionError> extracted;
  {
    bench::TerminalProgress line(progress);
    extracted = extract_archive(o.archive, password, progress, tuning);
  }
  if (!extracted) return fail(extracted.error());
  // Prints the destination from the result, since the final name can differ from the archive's
  // when that name was already taken.
  fmt::print("extracted: {} ({} bytes)\n", extracted->destination.string(), extracted->size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  (void)raise_open_file_limit();
  // The result of raising the open file limit is dropped on purpose, so the command still runs
  // under the old limit if that fails.
  const Parsed parsed = parse(argc, argv);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (const auto* bad = std::get_if<BadUsage>(&parsed)) {
    fmt::print(stderr, "{}\n{}", bad->text, usage_text);
    return exit_usage;
  }
  // The other two alternatives have returned by now, so std::get cannot throw here.
  return run(std::get<Options>(parsed));
}
