// Opening .klna containers end to end: containers from the pack job and from the primitives, a single
// restored file and a decrypted ZIP stream, volumes, every failure with nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "actions/extract_archive.hpp"
#include "actions/open_klna.hpp"
#include "archive/pack_archive.hpp"
#include "container_builder.hpp"
#include "klna_test_util.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"
#include "support/zip_builder.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t MiB = 1 << 20;
using Tree = std::map<std::string, std::vector<std::uint8_t>>;

// Shared by the container builders and password(), so a container built here opens with the
// password the tests pass. It is const: a test that needs another key cost, content type or name
// copies it first, as file_container and the cancel test do.
const test::ContainerLayout layout;  // cheap key derivation, fixed salt

// A span owns nothing, so its bytes have to outlive each use; they come from the global layout,
// which lives as long as the test program.
std::span<const std::uint8_t> password() { return test::bytes_of(layout.password); }

// Directory order is unspecified, hence the sort. Each entry directly in the folder counts, hidden
// names and folders included, so comparing the whole list also catches a temporary file left
// behind, not just a missing or extra output.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Files by relative path with their content, folders as "name/".
Tree read_tree(const fs::path& root) {
  Tree tree;
  // A lone file has no relative path, so it gets the empty key.
  if (fs::is_regular_file(root)) return {{"", test::read_file(root)}};
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Generic form puts "/" between levels, which is how the expected trees spell their keys.
    const std::string rel = fs::relative(e.path(), root).generic_string();
    // Subscripting alone inserts the folder with empty content, so a folder without files still
    // takes part in the comparison: deep/empty gives the key "deep/empty/".
    if (e.is_directory())
      tree[rel + "/"];
    else
      tree[rel] = test::read_file(e.path());
  }
  return tree;
}

// Checks for success first because error() may not be read on a result that holds a value. An
// unexpected success then shows up as the word "success" in the assertion message.
std::string describe(const std::expected<ExtractedOutput, ActionError>& result) {
  return result ? "success" : display_action_error(result.error());
}

// The source the job would make of a path: the set it belongs to, if numbered.
ArchiveSource source_of(const fs::path& path) {
  VolumeSet set = find_volumes(path);
  // Any member of a numbered set leads to the whole set, so a test may name x.klna.002 and still
  // open from the first volume. Every other outcome of find_volumes is handed on as one plain
  // file.
  if (auto* numbered = std::get_if<VolumeSetNumbered>(&set)) return {numbered->archive, numbered->volumes};
  return {path, std::nullopt};
}

std::expected<ExtractedOutput, ActionError> open(const fs::path& path,
                                                 std::span<const std::uint8_t> pass = password()) {
  // This progress is gone when the call returns. Tests that cancel or look at the counters and the
  // phase call open_klna with a progress of their own.
  JobProgress progress;
  return test::within(std::chrono::seconds(120), [&] { return open_klna(source_of(path), pass, progress); });
}

// A container of content type 1 holding a ZIP of these entries.
std::vector<std::uint8_t> zip_container(const std::vector<test::ZipTestEntry>& entries) {
  return test::build_container(test::build_zip(entries), layout);
}

// Content type 0 carries the bytes themselves and a name instead of a ZIP. The name is part of the
// header, so a longer name moves the frames further back; file_header in the failure test accounts
// for that.
std::vector<std::uint8_t> file_container(std::span<const std::uint8_t> content, std::string name) {
  test::ContainerLayout single = layout;
  single.content_type = 0;
  single.name = std::move(name);
  return test::build_container(content, single);
}

// Packs `input` into a .klna container (in volumes of volume_size when given) and moves what was written
// into `to`, so that opening it lands beside it there. The container or its first volume.
fs::path pack_klna(const fs::path& input, const fs::path& to, std::optional<std::uint64_t> volume_size = {}) {
  PackArchiveRequest request;
  request.inputs = {input};
  request.password = password();
  request.encryption = PackEncryption::Kalyna;
  // Cost and salt come from the shared layout, so packing here derives its key as cheaply as the
  // built containers do.
  request.klna_cost = layout.kdf;
  request.klna_salts = [] { return IoResult<std::array<std::uint8_t, 16>>(layout.salt); };
  request.volume_size = volume_size;
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  // A fatal ASSERT only compiles in a function returning void, so the failure is recorded with
  // EXPECT and an empty path is returned by hand. The caller then fails on its own checks.
  EXPECT_TRUE(packed) << (packed ? "" : display_action_error(packed.error()));
  if (!packed) return {};
  // rename creates no folders, so the target has to exist before the loop.
  fs::create_directories(to);
  const fs::path from = packed->archive.parent_path();
  const std::string stem = packed->archive.filename().string();
  // For volumes the archive path is that of the first one: "photos.klna.001" less 4 characters is
  // "photos.klna", a prefix that .001, .002 and .003 share. Without volumes the full name is the
  // prefix, so data.klna moves while its source data.bin stays behind.
  const std::string base = volume_size ? stem.substr(0, stem.size() - 4) : stem;  // less ".001"
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename().string().starts_with(base)) fs::rename(e.path(), to / e.path().filename());
  return to / stem;
}

TEST(OpenKlna, OneFileOfEverySizeRoundTripsThroughThePackJob) {
  // Empty, a single byte, 1 MiB with a byte less and a byte more, and a long content that is no
  // whole number of MiB: lengths at which an off-by-one in splitting or joining blocks would show.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, MiB - 1, MiB, MiB + 1, 20 * MiB + 123}) {
    SCOPED_TRACE(size);
    test::TempDir dir;
    const auto content = test::random_bytes(size, size);
    test::write_file(dir / "src" / "data.bin", content);
    // The container goes to a folder other than the source's. Beside the original, data.bin would
    // be taken and the restored file would need a numbered name.
    const fs::path container = pack_klna(dir / "src" / "data.bin", dir / "open");
    // Through the job's own extraction, which hands a .klna container to open_klna.
    JobProgress progress;
    auto opened = extract_archive(container, password(), progress);
    ASSERT_TRUE(opened) << describe(opened);
    EXPECT_EQ(opened->destination, dir / "open" / "data.bin");
    EXPECT_EQ(opened->size, size);
    EXPECT_EQ(test::read_file(opened->destination), content);
    EXPECT_EQ(listing(dir / "open"), (std::vector<std::string>{"data.bin", "data.klna"}));
    // Both counters are in plaintext bytes, not container bytes, which also hold the header and
    // the frames' overhead. For the empty file both stay 0.
    EXPECT_EQ(progress.bytes_done(), size);
    EXPECT_EQ(progress.bytes_expected(), size);
  }
}

TEST(OpenKlna, ATreeInVolumesBecomesAFolderNamedAfterTheContainer) {
  test::TempDir dir;
  Tree tree = {{"photos/", {}},
               {"photos/a.txt", test::compressible_bytes(300000, 1)},
               {"photos/deep/", {}},
               {"photos/deep/b.bin", test::random_bytes(2 * MiB + 17, 2)},
               {"photos/deep/empty/", {}},
               {"photos/ÿ ü.txt", test::compressible_bytes(10, 3)}};
  // Nothing lies below the empty folder, so writing the files would never create it.
  fs::create_directories(dir / "src" / "photos" / "deep" / "empty");
  for (const auto& [name, content] : tree)
    if (!name.ends_with('/')) test::write_file(dir / "src" / name, content);
  const fs::path first = pack_klna(dir / "src" / "photos", dir / "open", MiB);
  ASSERT_EQ(first.filename(), "photos.klna.001");
  // b.bin alone is 2 MiB + 17 random bytes, which deflate cannot shrink, so volumes of 1 MiB need
  // at least a third one. Without this check a container that fitted one volume would pass without
  // testing the joining.
  ASSERT_TRUE(fs::exists(dir / "open" / "photos.klna.003"));
  // The one top-level folder is moved out as it is, under a free name.
  fs::create_directories(dir / "open" / "photos");
  auto opened = open(first);
  ASSERT_TRUE(opened) << describe(opened);
  EXPECT_EQ(opened->destination, dir / "open" / "photos (2)");
  Tree expected;
  // "photos/" has 7 characters, so "photos/deep/b.bin" becomes "deep/b.bin", relative to the
  // opened folder as read_tree reports it. The top folder itself would give an empty key, and
  // read_tree does not list its root, so it is left out.
  for (const auto& [name, content] : tree)
    if (name != "photos/") expected[name.substr(7)] = content;
  EXPECT_EQ(read_tree(opened->destination), expected);
}

TEST(OpenKlna, SeveralTopLevelEntriesGoIntoAFolderOfTheContainersStem) {
  test::TempDir dir;
  const auto zip = test::build_zip({test::deflated_entry("a.txt", test::compressible_bytes(5000, 1)),
                                    test::stored_entry("b.txt", test::random_bytes(100, 2))});
  auto container = test::build_container(zip, layout);
  // Split into two volumes, as a volume writer would.
  const std::size_t half = container.size() / 2;
  test::write_file(dir / "x.klna.001", std::vector<std::uint8_t>(container.begin(), container.begin() + half));
  test::write_file(dir / "x.klna.002", std::vector<std::uint8_t>(container.begin() + half, container.end()));
  // Opened through the second volume on purpose: source_of has to find the set and put the first
  // volume, which holds the header, in front.
  auto opened = open(dir / "x.klna.002");
  ASSERT_TRUE(opened) << describe(opened);
  // Two entries at the top share no folder that could be moved out as it is, so one is made:
  // x.klna without its extension gives "x".
  EXPECT_EQ(opened->destination, dir / "x");
  EXPECT_EQ(read_tree(dir / "x"),
            (Tree{{"a.txt", test::compressible_bytes(5000, 1)}, {"b.txt", test::random_bytes(100, 2)}}));
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"x", "x.klna.001", "x.klna.002"}));
}

TEST(OpenKlna, TheRestoredFileOfASingleFileContainerTakesItsStoredName) {
  // One way a name is chosen: `stored` is what the header says, `archive` the container's file
  // name, `restored` the name expected beside it.
  struct Case {
    const char* stored;
    const char* archive;
    const char* restored;
  };
  // Of a stored path only the last part is used, so nothing lands outside the container's folder,
  // and a path with ".." in it is dropped for "file". With no stored name the container's own name
  // less ".klna" serves. ".klna" would leave nothing and "noext" has nothing to remove, so both
  // keep their full name, find it taken by the container itself and get " (2)".
  const Case cases[] = {
      {"report.pdf", "c.klna", "report.pdf"},
      {"docs/2024/x.exe", "c.klna", "x.exe"},
      {"a/../b.txt", "c.klna", "file"},
      {"", "scan.pdf.klna", "scan.pdf"},
      // The container itself holds the name these give.
      {"", ".klna", ".klna (2)"},
      {"", "noext", "noext (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    test::TempDir dir;
    const auto content = test::random_bytes(MiB + 5, 4);
    test::write_file(dir / c.archive, file_container(content, c.stored));
    auto opened = open(dir / c.archive);
    ASSERT_TRUE(opened) << describe(opened);
    EXPECT_EQ(opened->destination, dir / c.restored);
    EXPECT_EQ(opened->size, content.size());
    EXPECT_EQ(test::read_file(opened->destination), content);
  }
  // A root path has no file name to fall back on either, which leaves the fixed name "file".
  EXPECT_EQ(klna_output_name("", fs::path("/")), "file");
}

TEST(OpenKlna, ARestoredFileNeverReplacesOneAlreadyThere) {
  test::TempDir dir;
  test::write_file(dir / "report.pdf", "mine");
  test::write_file(dir / "c.klna", file_container(test::bytes_of("restored"), "report.pdf"));
  auto opened = open(dir / "c.klna");
  ASSERT_TRUE(opened) << describe(opened);
  // The number goes before the extension, so the restored file keeps its type. Both files are read
  // afterwards: the old one must still hold its four bytes.
  EXPECT_EQ(opened->destination, dir / "report (2).pdf");
  EXPECT_EQ(test::read_file(dir / "report.pdf"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(test::read_file(dir / "report (2).pdf"),
            (std::vector<std::uint8_t>{'r', 'e', 's', 't', 'o', 'r', 'e', 'd'}));
}

// Every failure, for both content types: the error the job sees, and nothing beside the container.
TEST(OpenKlna, FailuresLeaveOnlyTheContainer) {
  // Long enough for several frames, so the cases can damage or cut a frame after the first. The
  // ZIP stores it uncompressed, which keeps the container about as long as the content and the
  // offsets below inside it.
  const auto big = test::random_bytes(3 * MiB + 100, 5);
  const auto zip_of_big = test::build_zip({test::stored_entry("big.bin", big)});
  const std::size_t header = test::container_header(layout).size();
  // The name sits between the fixed header and the first frame: 7 more bytes for "big.bin". With
  // the plain header size, the offsets in the one-file cases would point 7 bytes too early.
  const std::size_t file_header = header + std::string("big.bin").size();
  // These helpers take the bytes by value, so zip_one and file_one stay intact for the cases that
  // follow.
  auto altered = [](std::vector<std::uint8_t> bytes, std::size_t at) {
    // Flipping a bit changes the byte whatever it held; writing a fixed value could happen to
    // leave it as it was.
    bytes[at] ^= 0x01;
    return bytes;
  };
  auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  auto plus_byte = [](std::vector<std::uint8_t> bytes) {
    bytes.push_back(0);
    return bytes;
  };
  const auto zip_one = test::build_container(zip_of_big, layout);
  const auto file_one = file_container(big, "big.bin");
  test::ZipTestEntry encrypted = test::stored_entry("secret.txt", test::random_bytes(50, 6));
  // Bit 0 of a ZIP entry's flags marks it as encrypted. The flag alone has to be enough for a
  // refusal, since the entry is otherwise an ordinary stored one.
  encrypted.flags = 1;

  struct Case {
    const char* what;
    std::vector<std::uint8_t> container;
    ActionError::Kind kind;
    std::string text;  // a part of the displayed error; empty: any
    // Rows that leave this out open with the right password, so only the two wrong-password rows
    // name one.
    std::string password = layout.password;
  };
  // The same kind of damage is tried on both content types, as they are written out differently.
  // Kinds matter as much as texts: a later frame that fails must be Klna, since WrongPassword
  // would have the user retype a good password. For the ZIP without its end, 30 bytes of fixed
  // local header, 7 of name and the stored content are kept; the central directory that should
  // follow is cut off, yet the container around it is valid, so the error is Archive.
  const Case cases[] = {
      {"wrong password, ZIP stream", zip_one, ActionError::Kind::WrongPassword, "", "wrong"},
      {"wrong password, one file", file_one, ActionError::Kind::WrongPassword, "", "wrong"},
      {"a damaged later frame is damage, not a password question",
       altered(zip_one, test::frame_offset(header, 2) + 100), ActionError::Kind::Klna, "authentication failed"},
      {"a damaged later frame of one file", altered(file_one, test::frame_offset(file_header, 1) + 9),
       ActionError::Kind::Klna, "authentication failed"},
      {"cut inside a frame", cut(zip_one, test::frame_offset(header, 1) + 1000), ActionError::Kind::Klna,
       "файл обрізано"},
      {"cut inside a frame of one file", cut(file_one, test::frame_offset(file_header, 2) + 7), ActionError::Kind::Klna,
       "файл обрізано"},
      {"cut at a frame boundary", cut(zip_one, test::frame_offset(header, 2)), ActionError::Kind::Klna,
       "файл обрізано"},
      {"a trailing byte after a complete ZIP", plus_byte(zip_one), ActionError::Kind::Klna,
       "extra data at the end of the file"},
      {"a trailing byte after one file", plus_byte(file_one), ActionError::Kind::Klna,
       "extra data at the end of the file"},
      {"not a container", test::random_bytes(500, 7), ActionError::Kind::Klna, ""},
      {"shorter than its header", cut(zip_one, 20), ActionError::Kind::Klna, "файл обрізано"},
      {"a ZIP that ends after its last entry", test::build_container(cut(zip_of_big, big.size() + 30 + 7), layout),
       ActionError::Kind::Archive, "damaged archive: unexpected ZIP structure"},
      {"an encrypted entry inside", zip_container({encrypted}), ActionError::Kind::Archive,
       "an archive entry is encrypted or uses an unsupported compression method"},
      {"a ZIP with no entries", zip_container({}), ActionError::Kind::Message, "the archive is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::write_file(dir / "c.klna", c.container);
    auto opened = open(dir / "c.klna", test::bytes_of(c.password));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), c.kind) << describe(opened);
    // An empty text is found at position 0 of any string, so rows without a text check the kind
    // alone.
    EXPECT_NE(describe(opened).find(c.text), std::string::npos) << describe(opened);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"c.klna"});
  }
}

TEST(OpenKlna, AMissingVolumeIsTruncationAndLeavesNothing) {
  test::TempDir dir;
  auto container = zip_container({test::stored_entry("a.bin", test::random_bytes(2 * MiB, 8))});
  const std::size_t half = container.size() / 2;
  test::write_file(dir / "x.klna.001", std::vector<std::uint8_t>(container.begin(), container.begin() + half));
  // The job hands over the volumes it found; a set whose last volume is gone reads as cut short.
  JobProgress progress;
  // The source is built by hand instead of through source_of, which fixes exactly what the job
  // passes: an archive path, x.klna, that does not exist on disk, and a list with the one
  // remaining volume.
  auto opened =
      open_klna(ArchiveSource{dir / "x.klna", std::vector<fs::path>{dir / "x.klna.001"}}, password(), progress);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), ActionError::Kind::Klna);
  EXPECT_NE(describe(opened).find("файл обрізано"), std::string::npos) << describe(opened);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"x.klna.001"});
}

// A cancel at any moment (before the start, while the key is derived, in the middle of the stream) ends
// the opening as Cancelled with nothing left.
TEST(OpenKlna, ACancelAtAnyMomentIsCancelledAndLeavesNothing) {
  test::ContainerLayout costly = layout;
  costly.kdf = {32768, 1, 1};  // long enough to be cancelled during the derivation
  // The ZIP holds this content twice, 24 MiB in all, and the single file 12 MiB. The mid-stream
  // cases fire past 6 and 4 MiB, which leaves well over half of the data for the cancel to take
  // effect in.
  const auto content = test::random_bytes(12 * MiB, 9);
  const auto zip = test::build_zip({test::stored_entry("a.bin", content), test::stored_entry("b.bin", content)});
  test::ContainerLayout costly_file = costly;
  costly_file.content_type = 0;
  costly_file.name = "a.bin";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> container;
    // Called over and over on the cancelling thread while the job updates the same progress, so it
    // may only read values meant to be shared between threads.
    std::function<bool(const JobProgress&)> when;
  };
  // The first predicate holds at once, so the request comes as soon as the thread runs. Whether
  // open_klna has been entered by then or not, the result has to be Cancelled.
  const Case cases[] = {
      {"ZIP stream, before the start", test::build_container(zip, costly), [](const JobProgress&) { return true; }},
      {"ZIP stream, while deriving the key", test::build_container(zip, costly),
       [](const JobProgress& p) { return p.phase_value() == static_cast<std::uint8_t>(Phase::DerivingKey); }},
      {"ZIP stream, mid-stream", test::build_container(zip, costly),
       [](const JobProgress& p) { return p.bytes_done() > 6 * MiB; }},
      {"one file, while deriving the key", test::build_container(content, costly_file),
       [](const JobProgress& p) { return p.phase_value() == static_cast<std::uint8_t>(Phase::DerivingKey); }},
      {"one file, mid-stream", test::build_container(content, costly_file),
       [](const JobProgress& p) { return p.bytes_done() > 4 * MiB; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::write_file(dir / "c.klna", c.container);
    JobProgress progress;
    // Ends the waiting loop when the job finishes before its moment comes. Without it a predicate
    // that never turns true would keep join() waiting for good instead of letting the test fail.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      while (!done.load() && !c.when(progress)) std::this_thread::yield();
      progress.request_cancel();
    });
    auto opened = test::within(std::chrono::seconds(120),
                               [&] { return open_klna(source_of(dir / "c.klna"), password(), progress); });
    // Set before join, or the loop might never end. The join in turn comes before the first
    // ASSERT, which returns from the test on failure: destroying a thread still joinable
    // terminates the whole program.
    done = true;
    canceller.join();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ActionError::Kind::Cancelled) << describe(opened);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"c.klna"});
  }
}

TEST(OpenKlna, AFullDiskStopsTheExtractionAndLeavesNothing) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir dir;
  // Declared after dir and so destroyed before it, the order a mount inside that folder needs.
  test::SmallTmpfs disk(dir / "disk", "6m");
  ASSERT_TRUE(disk.mounted());
  // The container takes a little over 4 of the 6 MiB, so it fits, but less than 2 MiB remain for 4
  // MiB of output. The disk therefore fills while the output is being written.
  const auto content = test::random_bytes(4 * MiB, 10);
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "one file" : "ZIP stream");
    test::write_file(dir / "disk" / "c.klna",
                     single ? file_container(content, "a.bin") : zip_container({test::stored_entry("a.bin", content)}));
    auto opened = open(dir / "disk" / "c.klna");
    ASSERT_FALSE(opened);
    EXPECT_NE(describe(opened).find("No space left on device"), std::string::npos) << describe(opened);
    EXPECT_EQ(listing(dir / "disk"), std::vector<std::string>{"c.klna"});
    // Frees the space again, so the second round starts from the same empty disk.
    fs::remove(dir / "disk" / "c.klna");
  }
}

TEST(OpenKlna, ThePhaseTurnsToDecryptingWithTheFirstPlaintext) {
  test::TempDir dir;
  test::write_file(dir / "c.klna", zip_container({test::stored_entry("a.txt", test::random_bytes(10, 11))}));
  test::write_file(dir / "d.klna", file_container({}, "empty.txt"));
  JobProgress progress;
  // The phase is read after the call has returned, so it is the last one the job set.
  ASSERT_TRUE(open_klna(source_of(dir / "c.klna"), password(), progress));
  EXPECT_EQ(progress.phase_value(), static_cast<std::uint8_t>(Phase::Decrypting));
  // An empty single file never writes plaintext, so the phase stays where it was.
  JobProgress empty;
  auto opened = open_klna(source_of(dir / "d.klna"), password(), empty);
  ASSERT_TRUE(opened) << describe(opened);
  EXPECT_EQ(opened->size, 0u);
  EXPECT_EQ(empty.phase_value(), static_cast<std::uint8_t>(Phase::DerivingKey));
}

}  // namespace
}  // namespace brosk
