// Damage behind a right password: a WinZip AES entry whose password check value passed and whose data
// or authentication code is then wrong is a damaged entry, not a wrong password (the job would ask for
// the password again and again); ZipCrypto's single check byte cannot tell the two apart.
#include <gtest/gtest.h>

#include <cstring>

#include "locales/language.hpp"
#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// Where the first entry's stored data begin: after its local header, name and extra field.
std::size_t first_data_offset(const std::vector<std::uint8_t>& zip) {
  const auto field = [&](std::size_t at) { return static_cast<std::size_t>(zip[at] | zip[at + 1] << 8); };
  return 30 + field(26) + field(28);
}

TEST(ZipFaults, AFlippedByteInAnAesEntryIsDamageWithTheRightPasswordAndZipCryptoStaysWrongPassword) {
  BROSK_REQUIRE_TOOL("7zz");
  set_current_language(UiLanguage::En);
  test::TempDir dir;
  test::write_file(dir / "src" / "data.bin", test::random_bytes(20000, 18));
  struct Maker {
    const char* name;
    std::vector<std::string> args;
    std::size_t header;   // bytes of the cipher's own before the data: salt and check value, or the 12-byte header
    std::size_t trailer;  // bytes after the data: the authentication code
  };
  const std::vector<Maker> makers = {
      {"aes256.zip", {"-mem=AES256"}, 16 + 2, 10},
      {"aes128.zip", {"-mem=AES128"}, 8 + 2, 10},
      {"zipcrypto.zip", {"-mem=ZipCrypto"}, 12, 0},
  };
  for (const Maker& m : makers) {
    std::vector<std::string> args = {"7zz", "a", "-tzip", "-bd", "-bso0", "-mm=Copy", "-psecret"};
    args.insert(args.end(), m.args.begin(), m.args.end());
    args.push_back((dir / m.name).string());
    args.push_back("data.bin");
    auto made = test::run_tool(args, dir / "src");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const auto good = test::read_file(dir / m.name);
    const std::size_t data = first_data_offset(good) + m.header;
    const bool aes = m.trailer != 0;
    struct Flip {
      const char* where;
      std::size_t at;
    };
    std::vector<Flip> flips = {{"data", data + 5000}};
    if (aes) flips.push_back({"authentication code", data + 20000 + 3});
    for (const Flip& flip : flips) {
      // On the calling thread and, through positioned reads, on a worker.
      for (auto [workers, positioned] : {std::pair{1u, false}, {4u, false}, {4u, true}}) {
        SCOPED_TRACE(std::string(m.name) + ", a byte of the " + flip.where + ", workers " + std::to_string(workers) +
                     (positioned ? ", positioned reads" : ""));
        const UnzipOptions options{.workers = workers, .positioned_reads = positioned};
        auto bad = good;
        bad[flip.at] ^= 0x40;
        test::write_file(dir / "bad.zip", bad);
        test::TempDir out;
        auto result = test::extract_file(dir / "bad.zip", out.path() / "x", options, std::string("secret"));
        ASSERT_FALSE(result);
        if (aes) {
          EXPECT_EQ(display_archive_error(result.error()), "damaged archive entry: data.bin");
        } else {
          EXPECT_EQ(result.error().kind(), ArchiveError::Kind::WrongPassword);
        }
        EXPECT_FALSE(fs::exists(out.path() / "x" / "data.bin")) << "a damaged entry's file stayed";
        auto tested = test::extract_file(dir / "bad.zip", std::nullopt, options, std::string("secret"));
        ASSERT_FALSE(tested);
        EXPECT_EQ(display_archive_error(tested.error()), display_archive_error(result.error()));
      }
    }
    // The undamaged archive still extracts, and a wrong password is still one.
    test::TempDir out;
    ASSERT_TRUE(test::extract_file(dir / m.name, out.path() / "x", {}, std::string("secret")));
    EXPECT_EQ(test::read_file(out.path() / "x" / "data.bin"), test::read_file(dir / "src" / "data.bin"));
    auto wrong = test::extract_file(dir / m.name, out.path() / "y", {}, std::string("not it"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ArchiveError::Kind::WrongPassword) << m.name;
  }
}

// The file system's "File name too long" names the entry; a test run, which makes no files, passes.
TEST(ZipFaults, ANameTooLongForTheFileSystemNamesTheEntry) {
  set_current_language(UiLanguage::En);
  const std::string long_component(256, 'n');
  const auto data = test::compressible_bytes(3000, 4);
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"docs/" + long_component + ".txt", "docs/" + long_component + ".txt"},
      {long_component + "/inner.txt", long_component + "/inner.txt"},
      {"docs/" + long_component + "/", "docs/" + long_component},  // a folder entry
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    auto bad = c.name.ends_with('/') ? test::stored_entry(c.name, {}) : test::deflated_entry(c.name, data);
    test::write_file(dir / "long.zip", test::build_zip({test::deflated_entry("first.txt", data), bad,
                                                         test::deflated_entry("after.txt", data)}));
    for (unsigned workers : {1u, 4u}) {
      test::TempDir out;
      auto result = test::extract_file(dir / "long.zip", out.path() / "x", {.workers = workers});
      ASSERT_FALSE(result);
      EXPECT_EQ(display_archive_error(result.error()), "I/O error: File name too long (os error 36): " + c.shown);
      EXPECT_FALSE(fs::exists(out.path() / "x" / "after.txt"));
    }
    EXPECT_TRUE(test::extract_file(dir / "long.zip", std::nullopt));
  }
}

}  // namespace
}  // namespace brosk
