// Workers read their entries' bytes from the archive themselves: the calling thread's stream carries only
// the directory and the local headers, for large and encrypted entries too, with every worker count.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "platform/file.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

// Counts the bytes read through the stream; positioned reads pass to the file uncounted.
class CountingReader final : public SeekReader {
 public:
  // The count lives with the caller because the reader is moved into the extraction and is gone
  // when the total is checked.
  CountingReader(File file, std::uint64_t& count) : file_(std::move(file)), count_(count) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    auto n = file_.read(buf);
    if (n) count_ += *n;
    return n;
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return file_.seek(offset); }
  IoResult<std::uint64_t> length() override { return file_.length(); }
  std::uint64_t position() const override { return file_.position(); }
  const PositionedReader* positioned() const override { return file_.positioned(); }

 private:
  File file_;
  std::uint64_t& count_;
};

// An archive without a password is a plain one; the tests use this to tell encrypted archives
// apart.
struct Archive {
  const char* name;
  fs::path zip;
  std::optional<std::string> password;
};

class PositionedReads : public ::testing::Test {
 protected:
  // The archives are built once for the whole suite because they hold over 32 MiB each. The tests
  // share them and must not change them.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    const fs::path src = dir_->path() / "src";
    fs::create_directories(src / "big");
    // Random data stays over 16 MiB compressed.
    for (int i = 0; i < 2; ++i) {
      // The two sizes are 16 MiB plus 4096 and plus 4097 bytes. Together they exceed 32 MiB, which
      // the lower bound on streamed bytes in the first test relies on.
      contents_[fmt::format("big/r{}.bin", i)] = test::random_bytes((16u << 20) + 4096 + static_cast<unsigned>(i), 50 + i);
    }
    // These run from 3,000 to 98,000 bytes and are deflated, while the two large files are stored.
    for (int i = 0; i < 20; ++i) contents_[fmt::format("s{:02}.txt", i)] = test::compressible_bytes(3000 + 5000 * i, i);
    std::vector<test::ZipTestEntry> entries;
    for (const auto& [name, bytes] : contents_) {
      test::write_file(src / name, bytes);
      entries.push_back(name.ends_with(".bin") ? test::stored_entry(name, bytes) : test::deflated_entry(name, bytes));
    }
    archives_.push_back({"plain", dir_->path() / "plain.zip", std::nullopt});
    test::write_file(archives_.back().zip, test::build_zip(entries));
    // Without 7zz the list holds the plain archive alone, which the first test recognizes by its
    // size of 1.
    if (test::tool_available("7zz")) {
      for (const char* method : {"AES256", "ZipCrypto"}) {
        const fs::path zip = dir_->path() / fmt::format("{}.zip", method);
        // The tool runs inside src and packs ".", so the entry names match the keys of contents_.
        // Its -ppw option sets the same password, pw, that is recorded with the archive.
        auto made = test::run_tool({"7zz", "a", "-tzip", "-bd", "-bso0", "-ppw", fmt::format("-mem={}", method),
                                    zip.string(), "."},
                                   src);
        ASSERT_EQ(made.exit_code, 0) << made.output;
        archives_.push_back({method, zip, "pw"});
      }
    }
  }
  // The lists are static, so they are emptied here; if the suite is repeated in one process, old
  // paths into the deleted folder would otherwise remain in front of the new ones.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    archives_.clear();
    contents_.clear();
  }

  static ArchiveResult extract(const Archive& a, const fs::path& out, const UnzipOptions& options,
                               std::uint64_t& streamed) {
    auto file = File::open_read(a.zip);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves.
    EXPECT_TRUE(file);
    if (!file) return std::unexpected(ArchiveError::io(file.error()));
    ExtractRequest request;
    request.destination = out;
    JobProgress progress;
    std::optional<std::span<const std::uint8_t>> password;
    // The span points into the string held by the Archive, which must therefore live until the
    // extraction returns.
    if (a.password) password = std::span(reinterpret_cast<const std::uint8_t*>(a.password->data()), a.password->size());
    return extract_zip_parallel(std::make_unique<CountingReader>(std::move(*file), streamed), request, password,
                                progress, test::with_default_workers(options));
  }

  static test::TempDir* dir_;
  static std::vector<Archive> archives_;
  static std::map<std::string, std::vector<std::uint8_t>> contents_;
};
test::TempDir* PositionedReads::dir_ = nullptr;
std::vector<Archive> PositionedReads::archives_;
std::map<std::string, std::vector<std::uint8_t>> PositionedReads::contents_;

TEST_F(PositionedReads, TheStreamCarriesOnlyTheDirectoryAndHeaders) {
  BROSK_SETS_OWN_WORKERS();
  // A missing 7zz fails the test only where the tools are required; elsewhere the plain archive is
  // still tested.
  if (archives_.size() == 1 && test::tools_required()) FAIL() << "missing tool 7zz";
  for (const auto& a : archives_) {
    // Zero workers is among the counts, and the bounds below hold for it as well as for 16.
    for (std::optional<unsigned> workers : {std::optional<unsigned>(0), std::optional<unsigned>(1),
                                            std::optional<unsigned>(2), std::optional<unsigned>(16)}) {
      for (bool positioned : {true, false}) {
        SCOPED_TRACE(fmt::format("{} workers {} positioned {}", a.name, *workers, positioned));
        test::TempDir out;
        // The count starts from zero for each run, so a run is never judged by bytes of the one
        // before it.
        std::uint64_t streamed = 0;
        auto result = extract(a, out / "x", {.workers = workers, .positioned_reads = positioned}, streamed);
        ASSERT_TRUE(result) << display_archive_error(result.error());
        for (const auto& [name, bytes] : contents_) ASSERT_EQ(test::read_file(out / "x" / name), bytes) << name;
        if (positioned) {
          // The bound of 256 KiB leaves room for the directory and the headers, but a single large
          // entry sent through the stream would exceed it 64 times over.
          EXPECT_LT(streamed, 256u * 1024);
        } else {
          // Without positioned reads the calling thread reads every entry's bytes.
          EXPECT_GT(streamed, 32u << 20);
        }
      }
    }
  }
}

// Entries decoded by the archive reader on a worker answer as they do on the calling thread.
TEST_F(PositionedReads, ReaderEntriesFailAsOnTheCallingThread) {
  for (const auto& a : archives_) {
    if (!a.password) continue;
    for (bool positioned : {true, false}) {
      SCOPED_TRACE(fmt::format("{} positioned {}", a.name, positioned));
      test::TempDir out;
      std::uint64_t streamed = 0;
      // The password is changed in a copy because the archives are shared with the other test.
      Archive wrong = a;
      wrong.password = "not it";
      auto refused = extract(wrong, out / "w", {.workers = 4, .positioned_reads = positioned}, streamed);
      ASSERT_FALSE(refused);
      // A wrong password and a missing one must stay distinct errors, whether the worker reads the
      // entry's bytes itself or gets them from the calling thread.
      EXPECT_EQ(refused.error().kind(), ArchiveError::Kind::WrongPassword);
      Archive none = a;
      none.password.reset();
      auto missing = extract(none, out / "n", {.workers = 4, .positioned_reads = positioned}, streamed);
      ASSERT_FALSE(missing);
      EXPECT_EQ(missing.error().kind(), ArchiveError::Kind::PasswordRequired);
      // Both attempts extracted below the same folder, so one listing covers them. Folders may
      // remain, but a file would mean that a refused entry left output behind.
      for (const auto& rel : test::list_tree(out.path())) EXPECT_TRUE(rel.ends_with("/")) << "file left: " << rel;
    }
  }
}

}  // namespace
}  // namespace brosk
