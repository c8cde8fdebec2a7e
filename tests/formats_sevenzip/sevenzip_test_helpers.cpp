/*
 * Extracts one 7z archive in two ways, through extract_7z in process and through the 7zz program,
 * and reads both results back as the same kind of map so that a test can compare them. Both ways
 * write into a numbered folder below the caller's work folder, and run_counter is shared between
 * them so that no two extractions of a process get the same number. The sample tree supplies the
 * input to pack.
 */
#include "formats_sevenzip/sevenzip_test_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>

#include "extract/extract_guard.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"
#include "progress/progress_reader.hpp"

namespace brosk::test {

namespace fs = std::filesystem;

// A root that does not exist gives an empty tree rather than an exception; run_branch counts on
// this after a test run, which creates no folder.
Tree read_tree(const fs::path& root) {
  Tree tree;
  if (!fs::exists(root)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).generic_string();
    // Links are asked for first because is_directory() follows them: a link to a folder would
    // otherwise be recorded as a folder.
    if (e.is_symlink()) {
      // A link reads as its target: what a file holding the link text reads as.
      tree[rel] = fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      tree[rel + "/"] = "";
    } else {
      const auto bytes = read_file(e.path());
      tree[rel] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

void write_sample_tree(const fs::path& root) {
  const auto text = compressible_bytes(120000, 3);
  write_file(root / "docs" / "readme.txt", text);
  write_file(root / "docs" / "тест.txt", std::string_view("Привіт, світе!\n"));
  write_file(root / "日本語" / "ファイル.bin", random_bytes(40000, 9));
  std::vector<std::uint8_t> code = read_file("/usr/bin/ls");
  // Cuts a long program to 150000 bytes; a shorter one keeps its own length instead of being
  // padded with zeros.
  code.resize(std::min<std::size_t>(code.size(), 150000));
  write_file(root / "bin" / "tool", code);
  write_file(root / "empty.dat", std::string_view(""));
  fs::create_directories(root / "empty folder");
  write_file(root / "a" / "b" / "c" / "deep.txt", std::string_view("deep\n"));
}

void run_7zz(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> argv{"7zz"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ToolRun run = run_tool(argv, cwd);
  // ASSERT_EQ leaves only this function, so a caller such as extract_with_7zz still goes on after
  // a failure.
  ASSERT_EQ(run.exit_code, 0) << run.output;
}

namespace {

// Sets the cancel flag once enough bytes went through.
class CancellingReader final : public SeekReader {
 public:
  CancellingReader(SeekReader& inner, JobProgress& progress, std::uint64_t after)
      : inner_(inner), progress_(progress), after_(after) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    auto n = inner_.read(buf);
    // The read that reaches the limit still delivers its bytes: with a limit of 100 and reads of
    // 64, the second one brings the count to 128 and requests the cancel. Bytes read again after a
    // seek count again.
    if (n && after_ != 0 && (read_ += *n) >= after_) progress_.request_cancel();
    return n;
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  IoResult<std::uint64_t> length() override { return inner_.length(); }
  std::uint64_t position() const override { return inner_.position(); }

 private:
  SeekReader& inner_;
  JobProgress& progress_;
  std::uint64_t after_;
  std::uint64_t read_ = 0;
};

std::atomic<int> run_counter{0};

}  // namespace

BranchRun run_branch(const fs::path& archive, const fs::path& work, const BranchOptions& options) {
  BranchRun run;
  const fs::path dest = work / ("out-" + std::to_string(run_counter++));
  auto file = File::open_read(archive);
  if (!file) {
    ADD_FAILURE() << "cannot open " << archive;
    return run;
  }
  JobProgress progress;
  CancellingReader cancelling(*file, progress, options.cancel_after);
  ProgressReader reader(cancelling, progress);
  ExtractRequest request;
  // A test run leaves the request's destination unset and dest uncreated.
  if (!options.test_run) {
    request.destination = dest;
    fs::create_directories(dest);
  }
  request.selection = options.selection;
  ExtractGuard guard(request.destination, fs::file_size(archive));
  std::optional<std::span<const std::uint8_t>> password;
  if (options.password) {
    // This is a view of the characters in options, not a copy. An empty password stays distinct
    // from none.
    password = std::span(reinterpret_cast<const std::uint8_t*>(options.password->data()), options.password->size());
  }
  run.result = extract_7z(reader, request, password, progress, guard, options.unnamed);
  run.tree = read_tree(dest);
  return run;
}

Tree extract_with_7zz(const fs::path& archive, const fs::path& work, const std::optional<std::string>& password) {
  const fs::path dest = work / ("7zz-" + std::to_string(run_counter++));
  std::vector<std::string> args{"x", "-bd", "-y", "-o" + dest.string()};
  // The switch is passed even without a password, since 7zz would otherwise stop and ask for one
  // on an encrypted archive.
  args.push_back("-p" + password.value_or(""));
  args.push_back(archive.string());
  run_7zz(args, work);
  return read_tree(dest);
}

std::string describe(const SevenZipBranchResult& result) {
  if (result) return "success";
  return display_archive_error(result.error());
}


}  // namespace brosk::test
