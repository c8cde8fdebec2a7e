/*
 * Packs files and trees in temporary folders with pack_archive, then checks what is left on disk,
 * the numbers reported and the errors returned. The outcome is read back through listing, and
 * decrypted turns a container into the ZIP inside it so that ordinary ZIP tools can judge it. The
 * cancel and full-disk tests loop over output_kinds, so an output form added there is covered by
 * both. An archive lands in the folder of its first input, so tests that compare that folder with
 * an extracted copy take the archive away first.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "archive/pack_archive.hpp"
#include "creation_fixture.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "platform/system_info.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MiB = 1 << 20;

// Sorted because a directory iterator gives no fixed order. The order is by bytes, so a space
// comes before a dot and "notes (2).zip" is expected ahead of "notes.txt". Subfolders are not
// entered.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A name with a slash lies inside a selected folder. The folder's own record has no trailing slash
// in this list, so "data" is kept while "data/inside.txt" is dropped.
std::vector<std::string> top_level_names(const std::vector<InputEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list)
    if (e.name.find('/') == std::string::npos) names.push_back(e.name);
  return names;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A .klna request with a cheap key derivation and, for byte-identical runs, a fixed salt.
PackArchiveRequest klna_request(const fs::path& input) {
  PackArchiveRequest request;
  request.inputs = {input};
  request.password = bytes_of("пароль");
  request.encryption = PackEncryption::Kalyna;
  request.klna_cost = {8, 1, 1};
  // Sixteen bytes, 7, 7, 7 and then thirteen zeros, on each call. With a random salt two packs of
  // one tree would differ and ProcessorCountsGiveTheSameContainer could not compare them.
  request.klna_salts = [] { return IoResult<std::array<std::uint8_t, 16>>(std::array<std::uint8_t, 16>{7, 7, 7}); };
  return request;
}

// The ZIP stream inside a container (or a set of its volumes).
std::vector<std::uint8_t> decrypted(const fs::path& path, const std::optional<std::vector<fs::path>>& volumes = {}) {
  auto reader = open_archive_reader(path, volumes);
  EXPECT_TRUE(reader);
  // ASSERT macros need a void function, so a failed open is recorded above and ends here with
  // empty bytes. A failed decryption is only recorded, and whatever reached `plain` is still
  // returned.
  if (!reader) return {};
  JobProgress progress;
  VectorWriter plain;
  auto result = decrypt_klna_container(**reader, progress, bytes_of("пароль"), plain);
  EXPECT_TRUE(result) << display_klna_error(result.error());
  return std::move(plain.bytes());
}

TEST(PackInputs, TopLevelNamesAreMadeUniqueIgnoringCase) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> paths;  // relative to dir
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"same file name", {"a/report.pdf", "b/report.pdf"}, {"report.pdf", "report (2).pdf"}},
      {"differing case", {"a/Report.pdf", "b/report.PDF"}, {"Report.pdf", "report (2).PDF"}},
      {"two folders", {"a/data", "b/data"}, {"data", "data (2)"}},
      {"leading dot", {"a/.profile", "b/.profile"}, {".profile", ".profile (2)"}},
      {"three times", {"a/x.tar.gz", "b/x.tar.gz", "c/X.TAR.GZ"}, {"x.tar.gz", "x.tar (2).gz", "X.TAR (3).GZ"}},
      {"Cyrillic case", {"a/Звіт", "b/звіт"}, {"Звіт", "звіт (2)"}},
  };
  for (const auto& rel : {"a/report.pdf", "b/report.pdf", "a/Report.pdf", "b/report.PDF", "a/.profile",
                          "b/.profile", "a/x.tar.gz", "b/x.tar.gz", "c/X.TAR.GZ", "a/Звіт", "b/звіт"})
    test::write_file(dir / rel, "x");
  test::write_file(dir / "a" / "data" / "inside.txt", "1");
  test::write_file(dir / "b" / "data" / "inside.txt", "2");
  for (const Case& c : cases) {
    std::vector<fs::path> paths;
    for (const auto& p : c.paths) paths.push_back(dir / p);
    JobProgress progress;
    auto list = collect_pack_inputs(paths, progress);
    ASSERT_TRUE(list) << c.what;
    EXPECT_EQ(top_level_names(*list), c.names) << c.what;
  }
  // A folder's content follows it under its unique name.
  JobProgress progress;
  auto list = collect_pack_inputs({dir / "a" / "data", dir / "b" / "data"}, progress);
  ASSERT_TRUE(list);
  // The list holds data, data/inside.txt, data (2), data (2)/inside.txt, so index 3 is the second
  // folder's file. The size is asserted first because the index is read without a check.
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[3].name, "data (2)/inside.txt");
}

TEST(PackInputs, InputsThatCannotBeUsedFailBeforeAnythingIsWritten) {
  test::TempDir dir;
  test::write_file(dir / "there.txt", "x");
  struct Case {
    const char* what;
    std::vector<fs::path> inputs;
    std::string message;
  };
  // The second case puts a good path before the missing one, so looking at just the first input
  // would not pass. "/" is refused because it has no last component to name an entry after.
  const Case cases[] = {
      {"nothing", {}, "nothing to archive"},
      {"missing second", {dir / "there.txt", dir / "gone.txt"}, "path does not exist: " + (dir / "gone.txt").string()},
      {"the root", {"/"}, "no name: /"},
  };
  for (const Case& c : cases) {
    PackArchiveRequest request;
    request.inputs = c.inputs;
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_FALSE(packed) << c.what;
    EXPECT_EQ(display_action_error(packed.error()), c.message) << c.what;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"there.txt"}) << c.what;
  }
  PackArchiveRequest named;
  named.inputs = {dir / "there.txt"};
  named.archive_name = "a:b";
  JobProgress progress;
  auto packed = pack_archive(named, progress);
  ASSERT_FALSE(packed);
  EXPECT_EQ(display_action_error(packed.error()), "the name cannot contain “:”");
}

TEST(PackArchive, TheArchiveLandsBesideTheFirstInputUnderAFreeName) {
  test::TempDir dir;
  test::write_file(dir / "a" / "notes.txt", test::compressible_bytes(3000));
  test::write_file(dir / "b" / "other.txt", "other");
  PackArchiveRequest request;
  request.inputs = {dir / "a" / "notes.txt", dir / "b" / "other.txt"};
  request.archive_name = "notes";
  // Both runs send the same request. The first archive takes notes.zip, so the second moves on to
  // "notes (2).zip". notes.txt is no obstacle, as it is the whole file name that must be free.
  for (const char* expected : {"notes.zip", "notes (2).zip"}) {
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_TRUE(packed) << display_action_error(packed.error());
    EXPECT_EQ(packed->archive, dir / "a" / expected);
    EXPECT_EQ(packed->files, 2u);
    EXPECT_EQ(packed->input_bytes, 3005u);
    EXPECT_EQ(packed->output_bytes, fs::file_size(packed->archive));
    EXPECT_EQ(packed->volumes, 1u);
    EXPECT_FALSE(packed->zip_aes);
    EXPECT_EQ(progress.bytes_done(), 3005u);
  }
  EXPECT_EQ(listing(dir / "a"), (std::vector<std::string>{"notes (2).zip", "notes.txt", "notes.zip"}));
  // The default name of one file is its stem.
  request.archive_name.reset();
  request.inputs = {dir / "b" / "other.txt"};
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->archive, dir / "b" / "other.zip");
}

TEST(PackArchive, VolumeSetsTakeTheFreeNameOfTheirFirstVolume) {
  test::TempDir dir;
  // Two and a half volumes of noise. A .jpg is stored rather than deflated, so the ZIP stays a
  // little over 2.5 MiB and is cut into 1 MiB, 1 MiB and a rest.
  test::write_file(dir / "noise.jpg", test::random_bytes(2 * MiB + MiB / 2));
  // Occupies the first volume of the plain name, which pushes the whole new set to "noise (2)".
  test::write_file(dir / "noise.zip.001", "an old volume");
  PackArchiveRequest request;
  request.inputs = {dir / "noise.jpg"};
  request.volume_size = 1000;  // raised to 1 MiB
  request.password = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("pw"), 2);
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "noise (2).zip.001");
  EXPECT_EQ(packed->volumes, 3u);
  EXPECT_TRUE(packed->zip_aes);
  EXPECT_EQ(packed->output_bytes, fs::file_size(dir / "noise (2).zip.001") + fs::file_size(dir / "noise (2).zip.002") +
                                      fs::file_size(dir / "noise (2).zip.003"));
  EXPECT_EQ(fs::file_size(dir / "noise (2).zip.001"), MiB);
  // A volume size beyond the archive gives one file without a number; "noise (2).zip" counts as taken
  // by the set's first volume.
  request.volume_size = 100 * MiB;
  request.password.reset();
  JobProgress again;
  auto single = pack_archive(request, again);
  ASSERT_TRUE(single);
  // "noise.zip" is passed over in the same way, because noise.zip.001 stands for it, so the first
  // free number is 3.
  EXPECT_EQ(single->archive, dir / "noise (3).zip");
  EXPECT_EQ(single->volumes, 1u);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"noise (2).zip.001", "noise (2).zip.002",
                                                           "noise (2).zip.003", "noise (3).zip", "noise.jpg",
                                                           "noise.zip.001"}));
}

// Every kind of output a pack can leave behind.
struct OutputKind {
  const char* what;
  bool volumes;
  bool klna;
};
const OutputKind output_kinds[] = {
    {"single file", false, false}, {"volumes", true, false}, {".klna", false, true}, {".klna volumes", true, true}};

// The inputs are set again because the plain branch starts from an empty request. Smaller volume
// sizes are raised to 1 MiB, so this one splits an output as finely as possible.
PackArchiveRequest request_for(const OutputKind& kind, const fs::path& input) {
  PackArchiveRequest request = kind.klna ? klna_request(input) : PackArchiveRequest{};
  request.inputs = {input};
  if (kind.volumes) request.volume_size = MiB;
  return request;
}

TEST(PackArchive, ACancelLeavesNoTemporaryFileOrVolume) {
  test::TempDir dir;
  const fs::path input = dir / "big.txt";
  test::write_file(input, test::compressible_bytes(20 * MiB));
  for (const OutputKind& c : output_kinds) {
    PackArchiveRequest request = request_for(c, input);
    request.threads = 2;
    JobProgress progress;
    // Cancels from a second thread once 12 of the 20 MiB are counted, well after packing has begun
    // and with 8 MiB still to go.
    std::thread canceller([&] {
      while (progress.bytes_done() < 12 * MiB) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      progress.request_cancel();
    });
    auto packed = pack_archive(request, progress);
    // Joined before the first ASSERT: that macro returns from the test on failure, and destroying
    // a thread that is still joinable ends the program.
    canceller.join();
    ASSERT_FALSE(packed) << c.what;
    EXPECT_EQ(packed.error().kind(), ActionError::Kind::Cancelled) << c.what;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"big.txt"}) << c.what;
  }
}

TEST(PackArchive, AFullDiskLeavesNothingBehind) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "needs a small file system, mounted as root";
  test::TempDir dir;
  test::SmallTmpfs small(dir / "small", "4m");
  ASSERT_TRUE(small.mounted());
  const fs::path input = dir / "small" / "noise.jpg";
  // The archive goes beside the input on the same 4 MiB file system. The input takes 2,097,252
  // bytes and leaves at most 2,097,052, fewer than the stored noise needs, so each kind runs out
  // of space.
  test::write_file(input, test::random_bytes(2 * MiB + 100));
  for (const OutputKind& c : output_kinds) {
    PackArchiveRequest request = request_for(c, input);
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_FALSE(packed) << c.what;
    // From the pipeline's writes (an archive error) or from the last frames and the flush (an I/O error).
    const ActionError& error = packed.error();
    // The IoError sits one level deeper when the archive code reported it, so the right place is
    // chosen by the error's kind.
    const IoError* io = error.kind() == ActionError::Kind::Archive ? error.archive_error()->io_error() : error.io_error();
    ASSERT_TRUE(io) << c.what << ": " << display_action_error(error);
    EXPECT_EQ(io->kind(), IoErrorKind::StorageFull) << c.what;
    EXPECT_EQ(listing(dir / "small"), std::vector<std::string>{"noise.jpg"}) << c.what;
  }
}

TEST(PackArchive, TheFixtureTreeRoundTripsThroughPeers) {
  test::TempDir dir;
  const auto tree = test::write_creation_tree(dir.path());
  PackArchiveRequest request;
  request.inputs = {tree};
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "tree.zip");
  test::TempDir out;
  // expect_peers_accept compares the extracted tree with dir.path() by `diff -r`, so the archive
  // has to leave that folder or it would count as a difference.
  fs::rename(packed->archive, out / "tree.zip");
  test::expect_peers_accept(out / "tree.zip", dir.path());
}

TEST(PackKlna, TheTreeBecomesAContainerOfAZipThatPeersAccept) {
  test::TempDir dir, out;
  const auto tree = test::write_creation_tree(dir.path());
  JobProgress progress;
  auto packed = pack_archive(klna_request(tree), progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "tree.klna");
  // The container does the encryption and the ZIP within stays plain, which is also why the peers
  // below get no password.
  EXPECT_FALSE(packed->zip_aes);
  EXPECT_EQ(progress.phase_value(), static_cast<std::uint8_t>(Phase::CompressingAndEncrypting));
  EXPECT_EQ(progress.bytes_done(), packed->input_bytes);
  test::write_file(out / "tree.zip", decrypted(packed->archive));
  fs::remove(packed->archive);
  test::expect_peers_accept(out / "tree.zip", dir.path());
}

TEST(PackKlna, VolumesOfAContainerReadBackAsOne) {
  test::TempDir dir;
  // Noise does not shrink, so the container is a little over 3 MiB: three full volumes and a short
  // fourth.
  test::write_file(dir / "src" / "noise.jpg", test::random_bytes(3 * MiB, 31));
  auto request = klna_request(dir / "src" / "noise.jpg");
  request.volume_size = MiB;
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "src" / "noise.klna.001");
  ASSERT_EQ(packed->volumes, 4u);
  std::vector<fs::path> volumes;
  for (int i = 1; i <= 4; ++i) volumes.push_back(dir / "src" / fmt::format("noise.klna.{:03}", i));
  // The path is the name of the set without a number. No such file exists; the bytes come from the
  // listed volumes, in their order.
  const auto zip = decrypted(dir / "src" / "noise.klna", volumes);
  test::write_file(dir / "noise.zip", zip);
  BROSK_REQUIRE_TOOL("unzip");
  auto listed = test::run_tool({"unzip", "-p", (dir / "noise.zip").string(), "noise.jpg"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.output.size(), 3 * MiB);
}

TEST(PackKlna, ProcessorCountsGiveTheSameContainer) {
  test::ScopedTimeZone zone("UTC");
  test::TempDir dir;
  // One tree serves all three runs, so the file times are equal in each, and with the salt of
  // klna_request nothing but the processor count varies.
  const auto tree = test::write_creation_tree(dir.path());
  std::vector<std::vector<std::uint8_t>> containers;
  for (unsigned processors : {1u, 2u, 16u}) {
    set_processor_count_override(processors);
    JobProgress progress;
    auto packed = pack_archive(klna_request(tree), progress);
    ASSERT_TRUE(packed) << display_action_error(packed.error());
    containers.push_back(test::read_file(packed->archive));
    fs::remove(packed->archive);
  }
  // The override outlives the loop and would otherwise carry over into later tests.
  set_processor_count_override(0);
  EXPECT_EQ(containers[0], containers[1]);
  EXPECT_EQ(containers[0], containers[2]);
}

TEST(PackKlna, ARefusedKeyDerivationIsAKlnaErrorAndLeavesNothing) {
  test::TempDir dir;
  test::write_file(dir / "src" / "a.txt", "text");
  auto request = klna_request(dir / "src" / "a.txt");
  // Only the middle number differs from the working {8, 1, 1}, so it is what gets refused.
  request.klna_cost = {8, 0, 1};
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().kind(), ActionError::Kind::Klna);
  // The key is derived before any input is read for compression, so a refusal costs no such work.
  EXPECT_EQ(progress.bytes_done(), 0u) << "nothing compressed";
  EXPECT_EQ(listing(dir / "src"), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace brosk
