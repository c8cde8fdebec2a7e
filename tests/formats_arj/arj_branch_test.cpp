// The ARJ branch on hand-made archives: the header-damage texts, entry types and names, entries passed
// over without decoding, sizes that lie, truncation, test runs and cancellation.
#include <gtest/gtest.h>

#include <chrono>

#include "core/bytes.hpp"
#include "formats/arj/extract_arj.hpp"
#include "formats_arj/allocation_watch.hpp"
#include "formats_arj/arj_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Wraps extract_arj in the signature the shared branch runners call, so the tests below can pass
// it to them.
const Branch arj_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_arj(input, request, progress, guard); };

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Sizes and CRC-32 stay unset, so build_arj computes true ones from data; tests then override
// single fields to make the header lie.
ArjFixtureEntry file(std::string name, std::string_view data) {
  ArjFixtureEntry e;
  e.name = std::move(name);
  e.data = bytes_of(data);
  return e;
}

ArjFixtureEntry of_type(std::string name, std::uint8_t type) {
  ArjFixtureEntry e;
  e.name = std::move(name);
  e.file_type = type;
  return e;
}

// An empty string means the run succeeded. Output goes to tmp/out, so a test can look there
// afterwards.
std::string run_text(const std::vector<std::uint8_t>& archive, const TempDir& tmp, BranchRunOptions options = {}) {
  return error_text(run_branch_on(arj_branch, archive, tmp / "out", options));
}

TEST(ArjBranch, MainHeaderAloneExtractsNothing) {
  TempDir tmp;
  EXPECT_EQ(run_text(build_arj({}), tmp), "");
  EXPECT_TRUE(snapshot_tree(tmp / "out").empty());
}

struct DamageCase {
  const char* what;
  std::function<std::vector<std::uint8_t>()> archive;
  const char* text;
};

std::vector<std::uint8_t> one_file() { return build_arj({file("a.txt", "hello")}); }
// Offset of the first local header in build_arj's output.
std::size_t first_local() {
  // An archive without entries is the main header and the marker, and the main header does not
  // depend on the entries: 57 bytes less 4 gives offset 53.
  const auto bytes = build_arj({});
  return bytes.size() - arj_end_marker.size();
}

std::vector<std::uint8_t> with_local_extended_header(bool good_crc) {
  auto bytes = one_file();
  const std::size_t local = first_local();
  const std::size_t size = load_le16(bytes, local + 2);
  // Skips id and size (4), the basic header and its CRC-32 (4). For a.txt the basic header is 37
  // bytes, so 53 + 4 + 37 + 4 = 98, where the two zero bytes of "no extended header" stand.
  const std::size_t ext_at = local + 4 + size + 4;
  std::vector<std::uint8_t> ext{'x', 'y', 'z'};
  std::uint32_t crc = crc32_of(ext) ^ (good_crc ? 0 : 1);
  // Size, data and CRC-32 go in before those zero bytes, which then end the list of extended
  // headers.
  std::vector<std::uint8_t> block{3, 0, 'x', 'y', 'z'};
  append_le(block, crc, 4);
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(ext_at), block.begin(), block.end());
  return bytes;
}

TEST(ArjBranch, HeaderDamageMessages) {
  const std::vector<DamageCase> cases{
      {"nothing but the end marker", [] { return arj_end_marker; }, "ARJ: Archive ends without any headers"},
      {"not an ARJ archive", [] { return bytes_of("PK\3\4 not arj at all"); }, "ARJ: Invalid header signature"},
      {"basic header over 2600 bytes",
       [] {
         auto b = one_file();
         // One byte over the limit. The whole archive is only 109 bytes, so a reader that fetched
         // the header before checking its size would report a short read instead.
         store_le16(b.data() + first_local() + 2, 2601);
         return b;
       },
       "ARJ: Header size is too big"},
      {"a byte of a local header changed",
       [] {
         auto b = one_file();
         // Id and size take 4 bytes and the fixed fields 30, so this is the name's first letter: a
         // becomes A while the stored CRC-32 stays as it was.
         b[first_local() + 4 + 30] ^= 0x20;  // in the name
         return b;
       },
       "ARJ: Header checksum is invalid"},
      {"an extended header with a wrong CRC-32", [] { return with_local_extended_header(false); },
       "ARJ: Extended header checksum is invalid"},
      {"cut inside a local header",
       [] {
         auto b = one_file();
         // Leaves the id, the size and 16 of the 37 basic header bytes.
         b.resize(first_local() + 20);
         return b;
       },
       "ARJ: failed to fill whole buffer"},
      {"cut inside an entry's data",
       [] {
         auto b = build_arj({file("a.txt", std::string(1000, 'a'))});
         // The cut takes the 4 marker bytes and 496 bytes of data, leaving 504 of the 1000 the
         // header announces.
         b.resize(b.size() - 500);
         return b;
       },
       "ARJ: failed to fill whole buffer"},
      {"no end marker", [] {
         auto b = one_file();
         // The entry itself is complete, yet the run must fail: the reader meets the end of input
         // where the next header should start.
         b.resize(b.size() - arj_end_marker.size());
         return b;
       },
       "ARJ: failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    EXPECT_EQ(run_text(c.archive(), tmp), c.text);
  }
  TempDir tmp;
  // The counterpart of the bad CRC-32 case: it shows that the block sits at the right place, so
  // that failure comes from the checksum alone.
  EXPECT_EQ(run_text(with_local_extended_header(true), tmp), "") << "a sound extended header is passed over";
  EXPECT_EQ(read_file(tmp / "out" / "a.txt"), bytes_of("hello"));
}

TEST(ArjBranch, UnsupportedMethodsNameTheMethod) {
  const std::vector<std::pair<std::uint8_t, const char*>> cases{
      {8, "ARJ: Unsupported compression method 8 (no data, no CRC)"},
      {9, "ARJ: Unsupported compression method 9 (no data)"},
      {5, "ARJ: Unsupported compression method 5 (unknown)"},
      {7, "ARJ: Unsupported compression method 7 (unknown)"},
      {200, "ARJ: Unsupported compression method 200 (unknown)"},
  };
  for (const auto& [method, text] : cases) {
    TempDir tmp;
    auto e = file("a.txt", "abc");
    // Only the method changes; sizes and CRC-32 still fit the data, so the method is the one
    // reason to fail.
    e.method = method;
    EXPECT_EQ(run_text(build_arj({e}), tmp), text);
    EXPECT_FALSE(fs::exists(tmp / "out" / "a.txt"));
  }
}

TEST(ArjBranch, DataChecks) {
  struct Case {
    const char* what;
    ArjFixtureEntry entry;
    const char* text;
  };
  auto wrong_crc = file("a.txt", "hello");
  wrong_crc.crc32 = 1;
  auto longer = file("a.txt", "hello");
  // The header says 6 bytes while 5 are stored; the CRC-32 still fits hello, so only the size
  // check can catch it.
  longer.unpacked_size = 6;
  auto garbled = file("a.txt", "hello");
  garbled.flags = 0x01;  // the garbled data are read as they stand
  // Five bytes, as many as hello, so the sizes agree and the failure must come from the CRC-32,
  // which build_arj takes from data.
  garbled.packed = bytes_of("\x12\x34\x56\x78\x9a");
  for (const Case& c : std::vector<Case>{{"CRC-32 differs", wrong_crc, "ARJ: CRC32 mismatch"},
                                         {"stored sizes differ", longer,
                                          "ARJ: Decompressed size does not match the original size"},
                                         {"garbled entry", garbled, "ARJ: CRC32 mismatch"}}) {
    SCOPED_TRACE(c.what);
    // A test run must report the same error as an extraction, so it has to decode and check the
    // data too.
    for (const bool test_run : {false, true}) {
      TempDir tmp;
      EXPECT_EQ(run_text(build_arj({c.entry}), tmp, test_run ? BranchRunOptions::testing() : BranchRunOptions{}), c.text);
      EXPECT_FALSE(fs::exists(tmp / "out" / "a.txt")) << "a file that fails its check is removed";
    }
  }
}

TEST(ArjBranch, TypesAndNames) {
  auto latin = file(std::string("caf\xE9.txt"), "latin");
  auto dos_path = file("dir\\sub\\x.txt", "dos path");
  // Type 3 makes a folder; types 4, 5 and 2 leave nothing behind. Names with a .. part are passed
  // over without failing the run, even a/../b.txt, which would resolve to a place inside the
  // destination.
  const auto archive = build_arj({of_type("emptydir", 3), of_type("VOLUME", 4), of_type("chapter", 5),
                                  of_type("comment", 2), file("../escape.txt", "no"), file("a/../b.txt", "no"),
                                  dos_path, latin, file("text.txt", "kept\r\n")});
  TempDir tmp;
  ASSERT_EQ(run_text(archive, tmp), "");
  const auto tree = snapshot_tree(tmp / "out");
  // The Latin-1 byte E9 comes out as the UTF-8 pair C3 A9, and backslashes become folder
  // separators.
  EXPECT_EQ(tree_listing(tree), "caf\xC3\xA9.txt\ndir/\ndir/sub/\ndir/sub/x.txt\nemptydir/\ntext.txt\n");
  EXPECT_EQ(tree.at("text.txt").bytes, "kept\r\n") << "text entries keep their line ends";
  EXPECT_EQ(tree.at("dir/sub/x.txt").bytes, "dos path");
}

TEST(ArjBranch, UnsafeAndUnselectedEntriesAreNotDecoded) {
  // Entries that would fail if their data were read: a method no decoder has, data of another size.
  auto unknown = file("skip/unknown.bin", "x");
  unknown.method = 9;
  auto unsafe = file("../../outside.txt", "x");
  unsafe.method = 8;
  auto big = file("skip/big.bin", std::string(4 << 20, 'z'));
  // A wrong CRC-32 on purpose: decoding this entry would fail the run.
  big.crc32 = 0;
  const auto archive = build_arj({unknown, unsafe, big, file("keep/wanted.txt", "wanted")});
  JobProgress progress;
  TempDir tmp;
  ASSERT_EQ(run_text(archive, tmp, BranchRunOptions::selecting({"keep"}, &progress)), "");
  EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), "keep/\nkeep/wanted.txt\n");
  // The headers and the wanted file stay far below 4096 bytes, whereas reading big.bin would add 4
  // MiB.
  EXPECT_LT(progress.bytes_done(), 4096u) << "passed-over data are sought past, not read";

  // Without a selection only the unsafe name is passed over; the unknown method then fails the run.
  TempDir all;
  // The order matters: after.txt stands before the unknown method, so it is already extracted when
  // the run fails, and it stays.
  EXPECT_EQ(run_text(build_arj({unsafe, file("after.txt", "after"), unknown}), all),
            "ARJ: Unsupported compression method 9 (no data)");
  EXPECT_EQ(read_file(all / "out" / "after.txt"), bytes_of("after"));
}

TEST(ArjBranch, HugeClaimsFailAtOnceWithoutMemory) {
  // A few hundred bytes that claim entries of 4 GiB: packed data past the end of the archive, and
  // compressed data that cannot make the size they announce.
  auto past_end = file("huge.bin", "");
  past_end.method = 1;
  past_end.packed = std::vector<std::uint8_t>(200, 0x55);
  // The header claims 4294967280 packed bytes, but only the 200 above and the end marker follow.
  past_end.packed_size = 0xFFFFFFF0;
  past_end.unpacked_size = 0xFFFFFFF0;
  auto short_data = past_end;
  // With the override gone build_arj writes the true packed size, 200; the unpacked size still
  // claims almost 4 GiB.
  short_data.packed_size.reset();
  struct Case {
    ArjFixtureEntry entry;
    const char* text;
  };
  for (const auto& [entry, text] :
       std::vector<Case>{{past_end, "ARJ: failed to fill whole buffer"},
                         {short_data, nullptr}}) {
    const auto archive = build_arj({entry});
    TempDir tmp;
    const auto start = std::chrono::steady_clock::now();
    // Watching starts after the archive is built and stops before any message is made, so the
    // fixture's own allocations do not count.
    start_watching_allocations();
    const auto result = run_branch_on(arj_branch, archive, tmp / "out");
    const std::size_t largest = stop_watching_allocations();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_FALSE(result);
    if (text != nullptr) {
      EXPECT_EQ(error_text(result), text);
    }
    EXPECT_TRUE(error_text(result).starts_with("ARJ: ")) << error_text(result);
    // The 8 MiB limit leaves room for working buffers but not for one sized from the claimed 4
    // GiB.
    EXPECT_LT(largest, std::size_t{8} << 20);
    EXPECT_FALSE(fs::exists(tmp / "out" / "huge.bin"));
  }
}

TEST(ArjBranch, TestRunCreatesNothing) {
  const auto archive = build_arj({of_type("folder", 3), file("folder/a.txt", "a"), file("b.txt", "b")});
  EXPECT_EQ(expect_test_run_creates_nothing(arj_branch, archive), archive.size()) << "every byte is read and counted";
}

TEST(ArjBranch, CancelDuringALargeEntryLeavesNoPartialFile) {
  // The small entry comes first so that it is finished before the cancel; 4 MiB then falls well
  // inside the 32 MiB entry, whose partial file must be gone.
  const auto archive = build_arj({file("small.txt", "done"), file("large.bin", std::string(32 << 20, 'L'))});
  expect_cancel_leaves(arj_branch, archive, 4 << 20, "small.txt\n");
}

}  // namespace
}  // namespace brosk::test
