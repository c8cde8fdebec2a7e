/*
 * Gives tests temporary folders, whole-file reading and writing, repeatable byte data, and ways to
 * run outside tools and find test data. The data generators depend only on size and seed, so a
 * failing case can be run again with the same bytes. File helpers throw when they cannot open or
 * write, while run_tool reports trouble through its result. Environment variables decide whether
 * missing tools or a missing corpus may be tolerated.
 */
#include "support/test_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/process.hpp"

namespace brosk::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& under) {
  std::string pattern = (under / "brosk-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so the pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every call here takes an error code, because an exception must not leave a destructor; a
  // failed cleanup is silent.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so that the removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the second test a link to a folder would have
    // permissions changed outside this tree. The change is made before the iterator moves on,
    // which lets it enter a folder that was closed to it.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The iterator does not visit the top folder itself, so it is made writable separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // A bare file name has no parent, and there is then no folder to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint8_t> out(size);
  // Each number gives eight bytes, lowest first, and the last may be used in part: size 10 takes
  // two numbers and only two bytes of the second. The engine's sequence is set by the C++
  // standard, so a seed gives the same bytes with every library.
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = rng();
    for (std::size_t j = 0; j < 8 && i + j < size; ++j) out[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
  }
  return out;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  // The span only points into the text, which must outlive it; a temporary string would leave it
  // dangling.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // Directory iteration has no set order, so sorting makes the result comparable. Files and
  // folders directly inside are listed, nothing deeper.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint8_t> compressible_bytes(std::size_t size, std::uint64_t seed) {
  static constexpr std::string_view words[] = {"archive ", "volume ", "password ", "extract ", "frame ",
                                               "entry ",   "deflate ", "kalyna ",  "\n"};
  std::mt19937_64 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    std::string_view w = words[rng() % std::size(words)];
    for (char c : w) {
      // Cuts the last word so that the size is exact: size 5 starting with "archive " gives
      // "archi".
      if (out.size() == size) break;
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

ToolRun run_tool(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd) {
  // An empty argv, a program that is not found and a failed launch all return this untouched, so
  // its defaults are what a caller sees for a tool that did not run.
  ToolRun result;
  if (argv.empty()) return result;
  const auto program = find_program(argv[0]);
  if (!program) return result;
  std::vector<std::string> args = argv;
  // Runs the file that the lookup found, while the caller's argv stays as it was.
  args[0] = program->native();
  LaunchOptions options;
  options.null_input = true;
  if (cwd) options.working_folder = *cwd;
  if (auto run = run_and_capture(args, options)) {
    result.exit_code = run->exit_code;
    result.output = std::move(run->output);
  }
  return result;
}

bool tool_available(const std::string& name) { return find_program(name).has_value(); }

bool tools_required() {
  const char* v = std::getenv("BROSK_REQUIRE_TOOLS");
  // Only the exact value "1" counts; "true" or "yes" is the same as unset.
  return v != nullptr && std::string_view(v) == "1";
}

std::filesystem::path source_dir() { return std::filesystem::path(BROSK_SOURCE_DIR); }
std::filesystem::path vectors_dir() { return source_dir() / "tests" / "vectors"; }

std::filesystem::path corpus_dir() {
  const char* given = std::getenv("BROSK_CORPUS_DIR");
  // A variable set to an empty string counts as unset and leads to the built-in default.
  if (given != nullptr && *given != '\0') return std::filesystem::path(given);
  return std::filesystem::path(BROSK_DEFAULT_CORPUS_DIR);
}

bool corpus_required() {
  const char* given = std::getenv("BROSK_CORPUS_DIR");
  const char* required = std::getenv("BROSK_REQUIRE_CORPUS");
  // Naming a corpus folder is enough to make the corpus required, even with BROSK_REQUIRE_CORPUS
  // set to "0".
  return (given != nullptr && *given != '\0') || (required != nullptr && std::string_view(required) == "1");
}

}  // namespace brosk::test
