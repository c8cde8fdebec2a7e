// The 7z branch against what 7zz writes and extracts: every coder we read, solid and not, encrypted
// data and headers; then the branch's own rules (anti-items, folders last, skipped entries in solid
// blocks, passwords, damage, test runs, cancellation, write failures).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "extract/extract_guard.hpp"
#include "formats_sevenzip/sevenzip_test_helpers.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"
#include "progress/progress_reader.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// One row of the coder table below. The switches in `args` decide how 7zz packs; `password` is
// used only for extraction, by our branch and by 7zz alike. An encrypted row therefore states its
// password twice, as in "-pSecret" and "Secret", and the two must agree.
struct Method {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;  // 7zz a switches
  std::optional<std::string> password = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure output;
// it has to stay in the same namespace as Method.
void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

// Packs everything in dir/src into dir/name. The sample tree is written only when src does not
// exist yet, so a test that wants its own content must create src before calling this. Calls that
// share a `dir` need different names, since `7zz a` adds to an archive that already exists.
fs::path make_archive(const TempDir& dir, const std::vector<std::string>& switches, const std::string& name = "a.7z") {
  if (!fs::exists(dir / "src")) write_sample_tree(dir / "src");
  std::vector<std::string> args{"a", "-bd", (dir / name).string()};
  args.insert(args.end(), switches.begin(), switches.end());
  // Only top-level names are passed, as 7zz descends into folders itself. They are relative and
  // 7zz runs inside src, so entry paths start below src and carry no trace of the temporary
  // folder.
  for (const auto& e : fs::directory_iterator(dir / "src")) args.push_back(e.path().filename().string());
  run_7zz(args, dir / "src");
  return dir / name;
}

class SevenZipMethods : public ::testing::TestWithParam<Method> {};

TEST_P(SevenZipMethods, ExtractEqualTo7zz) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const fs::path archive = make_archive(dir, GetParam().args);
  const BranchRun ours = run_branch(archive, dir.path(), {.password = GetParam().password});
  ASSERT_TRUE(ours.result) << describe(ours.result);
  const Tree theirs = extract_with_7zz(archive, dir.path(), GetParam().password);
  // Equal sizes, together with each of 7zz's names being found in ours, prove that the two sets of
  // names are the same; without this line an extra entry of ours would go unnoticed.
  EXPECT_EQ(ours.tree.size(), theirs.size());
  for (const auto& [name, content] : theirs) {
    ASSERT_TRUE(ours.tree.contains(name)) << name;
    // Compared inside EXPECT_TRUE so that a mismatch reports the entry's name instead of printing
    // both contents.
    EXPECT_TRUE(ours.tree.at(name) == content) << name;
  }
}

// Each row is one archive layout. PPMd rows vary order and memory, so "o=2:mem=1m" is order 2 with
// a model of 1 MiB. "-ms=2f" closes a solid block after two files, which gives an archive of many
// folders, and "-mhe=on" encrypts the header as well as the data. The closing lambda names each
// test after its row.
INSTANTIATE_TEST_SUITE_P(
    Coders, SevenZipMethods,
    ::testing::Values(Method{"Copy", {"-m0=Copy"}}, Method{"Lzma", {"-m0=LZMA", "-ms=off"}},
                      Method{"Lzma2Solid", {"-m0=LZMA2", "-ms=on"}}, Method{"Lzma2PlainHeader", {"-m0=LZMA2", "-mhc=off"}},
                      Method{"Bzip2", {"-m0=BZip2"}}, Method{"Deflate", {"-m0=Deflate"}},
                      Method{"Deflate64", {"-m0=Deflate64"}}, Method{"PpmdSolid", {"-m0=PPMd", "-ms=on"}},
                      Method{"PpmdNonSolid", {"-m0=PPMd:o=8:mem=4m", "-ms=off"}},
                      Method{"PpmdOrder2", {"-m0=PPMd:o=2:mem=1m"}},
                      // A model of 64 KiB at order 32 fills up and starts over many times.
                      Method{"PpmdOrder32TinyModel", {"-m0=PPMd:o=32:mem=64k"}},
                      Method{"PpmdUltra", {"-m0=PPMd", "-mx9"}}, Method{"X86", {"-mf=BCJ"}},
                      Method{"Bcj2", {"-mf=BCJ2"}}, Method{"PowerPc", {"-mf=PPC"}}, Method{"Ia64", {"-mf=IA64"}},
                      Method{"Arm", {"-mf=ARM"}}, Method{"ArmThumb", {"-mf=ARMT"}}, Method{"Arm64", {"-mf=ARM64"}},
                      Method{"Sparc", {"-mf=SPARC"}}, Method{"Riscv", {"-mf=RISCV"}}, Method{"Delta", {"-mf=Delta:4"}},
                      Method{"Swap4", {"-m0=Swap4", "-m1=LZMA2"}}, Method{"Swap2Copy", {"-m0=Swap2"}},
                      Method{"ManyFolders", {"-m0=LZMA2", "-ms=2f"}},
                      Method{"DataEncrypted", {"-m0=LZMA2", "-pSecret"}, "Secret"},
                      Method{"HeadersEncrypted", {"-m0=PPMd", "-mhe=on", "-pSecret"}, "Secret"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SevenZipEncrypted, PasswordsDecideTheOutcome) {
  BROSK_REQUIRE_TOOL("7zz");
  // With encrypted headers even the entry list needs the password, while otherwise only the data
  // does. The same kinds of error are expected from both.
  for (const bool headers : {false, true}) {
    TempDir dir;
    // A Cyrillic password tests the text conversion too: the literal is UTF-8, but 7z derives its
    // key from UTF-16LE, so passing the bytes through unchanged would derive another key.
    std::vector<std::string> args{"-m0=LZMA2", "-pПароль"};
    if (headers) args.push_back("-mhe=on");
    const fs::path archive = make_archive(dir, args);
    const auto none = run_branch(archive, dir.path());
    ASSERT_FALSE(none.result);
    EXPECT_EQ(none.result.error().kind(), ArchiveError::Kind::PasswordRequired) << describe(none.result);
    const auto wrong = run_branch(archive, dir.path(), {.password = "wrong"});
    ASSERT_FALSE(wrong.result);
    EXPECT_EQ(wrong.result.error().kind(), ArchiveError::Kind::WrongPassword) << describe(wrong.result);
    const auto right = run_branch(archive, dir.path(), {.password = "Пароль"});
    ASSERT_TRUE(right.result) << describe(right.result);
    EXPECT_EQ(right.tree, extract_with_7zz(archive, dir.path(), "Пароль"));
  }
}

TEST(SevenZipEncrypted, PlainArchiveWithAPasswordExtracts) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const fs::path archive = make_archive(dir, {"-m0=LZMA2"});
  const auto run = run_branch(archive, dir.path(), {.password = "unneeded"});
  ASSERT_TRUE(run.result) << describe(run.result);
  EXPECT_EQ(run.tree, extract_with_7zz(archive, dir.path()));
}

// A write failure under a password is the write failure, not "wrong password": the destination lies
// below a plain file, so nothing can be created there.
TEST(SevenZipEncrypted, WriteFailureIsNotAWrongPassword) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  // Creating src first keeps make_archive from writing the sample tree, so this is the only entry.
  write_file(dir / "src" / "only.txt", std::string_view("content\n"));
  const fs::path archive = make_archive(dir, {"-m0=LZMA2", "-pSecret"});
  JobProgress progress;
  auto file = File::open_read(archive);
  ASSERT_TRUE(file);
  ProgressReader reader(*file, progress);
  write_file(dir / "blocker", std::string_view("a file, not a folder"));
  const fs::path dest = dir / "blocker" / "dest";
  ExtractRequest request;
  request.destination = dest;
  ExtractGuard guard(dest, fs::file_size(archive));
  const std::string pw = "Secret";
  // extract_7z is called directly because the test has to choose the destination. The span only
  // views `pw`, which must outlive the call.
  const auto result = extract_7z(reader, request, std::span(reinterpret_cast<const std::uint8_t*>(pw.data()), pw.size()),
                                 progress, guard);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Message) << describe(result);
  // rfind with position 0 can match only at the very start, so this is a "starts with" check.
  EXPECT_EQ(describe(result).rfind("7z: ", 0), 0u) << describe(result);
}

TEST(SevenZipBranch, DamagedPlainArchiveIsAMessage) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const fs::path archive = make_archive(dir, {"-m0=LZMA2"});
  auto bytes = read_file(archive);
  struct Damage {
    const char* name;
    std::size_t at;
  };
  // The signature header takes 32 bytes: signature at 0, version at 6, its CRC at 8, and from 12
  // the fields which that CRC covers. Offset 14 thus breaks the CRC, 100 lies in the packed data,
  // and the last bytes of the file belong to the end header.
  for (const Damage d : {Damage{"signature", 2}, Damage{"start header", 14}, Damage{"data", 100},
                         Damage{"end header", bytes.size() - 10}}) {
    auto bad = bytes;
    // XOR with a nonzero value changes the byte whatever it held before.
    bad[d.at] ^= 0x55;
    write_file(dir / "bad.7z", bad);
    const auto run = run_branch(dir / "bad.7z", dir.path());
    ASSERT_FALSE(run.result) << d.name;
    EXPECT_EQ(run.result.error().kind(), ArchiveError::Kind::Message) << d.name;
    EXPECT_EQ(describe(run.result).rfind("7z: ", 0), 0u) << d.name << ": " << describe(run.result);
  }
  // Cut short anywhere: a clean message, never a crash.
  for (const std::size_t keep : {std::size_t{10}, std::size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
    // Keeping 10 bytes ends inside the 32-byte signature header, and keeping 40 leaves 8 bytes
    // after it. Dropping just the last byte leaves the end header one byte short.
    write_file(dir / "cut.7z", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)));
    const auto run = run_branch(dir / "cut.7z", dir.path());
    ASSERT_FALSE(run.result) << keep;
    EXPECT_EQ(describe(run.result).rfind("7z: ", 0), 0u) << keep << ": " << describe(run.result);
  }
}

TEST(SevenZipBranch, TestRunReadsEverythingAndCreatesNothing) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const fs::path archive = make_archive(dir, {"-m0=LZMA2"});
  const auto run = run_branch(archive, dir.path(), {.test_run = true});
  ASSERT_TRUE(run.result) << describe(run.result);
  EXPECT_TRUE(run.tree.empty());
  // A damaged entry is found by the test run too.
  auto bytes = read_file(archive);
  bytes[200] ^= 0x01;
  write_file(dir / "bad.7z", bytes);
  EXPECT_FALSE(run_branch(dir / "bad.7z", dir.path(), {.test_run = true}).result);
}

// Thousands of small files in a few solid blocks (PPMd and LZMA2), some of them empty and in folders
// of their own: every one comes out where and as 7zz puts it.
TEST(SevenZipBranch, ManySmallFilesInSolidBlocks) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  for (int i = 0; i < 3000; ++i) {
    const fs::path name = dir / "src" / fmt::format("d{:02}", i % 40) / fmt::format("f{:04}.txt", i);
    write_file(name, i % 97 == 0 ? std::vector<std::uint8_t>{} : compressible_bytes(static_cast<std::size_t>(i % 700), i));
  }
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"-m0=PPMd:o=6:mem=4m", "-ms=1000f"}, std::vector<std::string>{"-m0=LZMA2", "-ms=on"}}) {
    // substr(4, 4) cuts the coder out of the switch, giving PPMd.7z and LZMA.7z, so the second
    // round does not add to the first round's archive.
    const fs::path archive = make_archive(dir, switches, switches[0].substr(4, 4) + ".7z");
    const BranchRun ours = run_branch(archive, dir.path());
    ASSERT_TRUE(ours.result) << describe(ours.result);
    EXPECT_EQ(ours.tree, extract_with_7zz(archive, dir.path())) << switches[0];
    // 3000 files plus the 40 folders d00 to d39, which the tree lists as entries of their own.
    EXPECT_EQ(ours.tree.size(), 3040u);
  }
}

// In a solid block an entry outside the selection is read past, and the entries after it are intact.
TEST(SevenZipBranch, SkippedEntryInSolidBlockLeavesTheRestIntact) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const fs::path archive = make_archive(dir, {"-m0=LZMA2", "-ms=on"});
  const Tree all = extract_with_7zz(archive, dir.path());
  const auto run = run_branch(archive, dir.path(), {.selection = std::vector<std::string>{"日本語/ファイル.bin", "docs/тест.txt"}});
  ASSERT_TRUE(run.result) << describe(run.result);
  EXPECT_EQ(run.tree.at("日本語/ファイル.bin"), all.at("日本語/ファイル.bin"));
  EXPECT_EQ(run.tree.at("docs/тест.txt"), all.at("docs/тест.txt"));
  EXPECT_FALSE(run.tree.contains("docs/readme.txt"));
}

TEST(SevenZipBranch, AntiItemCreatesNothing) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  write_file(dir / "src" / "keep.txt", std::string_view("keep\n"));
  write_file(dir / "src" / "gone.txt", std::string_view("gone\n"));
  const fs::path base = make_archive(dir, {"-m0=LZMA2"}, "base.7z");
  // Has to follow the making of base.7z, which must hold a file that the folder no longer has.
  fs::remove(dir / "src" / "gone.txt");
  // An update archive against the base: the deleted file becomes an anti-item.
  run_7zz({"u", "-bd", base.string(), "-u-", "-up0q3x2z0!" + (dir / "diff.7z").string(), "keep.txt"}, dir / "src");
  const auto run = run_branch(dir / "diff.7z", dir.path());
  ASSERT_TRUE(run.result) << describe(run.result);
  EXPECT_FALSE(run.tree.contains("gone.txt"));
}

TEST(SevenZipBranch, EmptyFileKeepsItsTimeAndEmptyFolderIsMade) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  // Written here rather than by make_archive so that the file time can be set before packing.
  write_sample_tree(dir / "src");
  // 400 days back, so a file merely stamped at extraction cannot pass the two-second tolerance
  // below.
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(dir / "src" / "empty.dat", when);
  const fs::path archive = make_archive(dir, {"-m0=LZMA2"});
  const auto run = run_branch(archive, dir.path());
  ASSERT_TRUE(run.result) << describe(run.result);
  // Folder names end in "/" in a Tree, file names do not.
  ASSERT_TRUE(run.tree.contains("empty folder/"));
  ASSERT_TRUE(run.tree.contains("empty.dat"));
  // The newest output folder holds the run.
  fs::path out;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().filename().string().rfind("out-", 0) == 0) out = e.path();
  }
  const auto got = fs::last_write_time(out / "empty.dat");
  EXPECT_LT(std::chrono::abs(got - when), std::chrono::seconds(2));
}

TEST(SevenZipBranch, CancelDuringALongEntry) {
  BROSK_REQUIRE_TOOL("7zz");
  for (const bool encrypted : {false, true}) {
    TempDir dir;
    // Random bytes do not compress, so the packed data is about 3 MiB too, and the cancel
    // threshold of 1 MiB falls well inside the entry.
    write_file(dir / "src" / "big.bin", random_bytes(3 << 20, 4));
    std::vector<std::string> args{"-m0=LZMA2"};
    if (encrypted) args.push_back("-pSecret");
    const fs::path archive = make_archive(dir, args);
    BranchOptions options{.cancel_after = 1 << 20};
    if (encrypted) options.password = "Secret";
    const auto run = run_branch(archive, dir.path(), options);
    ASSERT_FALSE(run.result);
    // The frame's tail turns any failure after a cancel into Cancelled; the branch must at least not
    // call it a wrong password or a success.
    EXPECT_NE(run.result.error().kind(), ArchiveError::Kind::WrongPassword) << describe(run.result);
    // The file may be missing or partial after a cancel; only one of the full 3 MiB would mean
    // that the cancel had no effect.
    EXPECT_FALSE(run.tree.contains("big.bin") && run.tree.at("big.bin").size() == (3u << 20));
  }
}

}  // namespace
}  // namespace brosk::test
