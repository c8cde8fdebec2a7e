// Hostile and damaged archives: overlapping entries, a zip bomb, damaged entry data, unsafe names,
// entries that land on one file; each with the result and the files it leaves.
#include <gtest/gtest.h>
#include <zstd.h>

#include <fmt/format.h>

#include "locales/language.hpp"
#include "locales/localized.hpp"
#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;
using test::ZipTestEntry;

// Builds each archive in memory from ZipTestEntry records whose sizes, checksum, flags or data a
// test may alter, writes it under a temporary folder and runs test::extract_file on it. The tests
// then compare the returned error or the progress counts, and mostly the tree on disk too, which
// files_in reduces to its files. Many tests repeat one archive over worker counts, inflate
// backends or read modes, because the outcome must not depend on which thread decodes an entry.
// The message texts are compared in English, so the interface language is shared state that the
// last test switches and puts back.
fs::path write_zip(const test::TempDir& dir, const std::string& name, const std::vector<ZipTestEntry>& entries) {
  const fs::path p = dir / name;
  test::write_file(p, test::build_zip(entries));
  return p;
}

// Keeps only the paths that list_tree gives without a trailing slash, so a folder left behind,
// even an empty one, does not change the result. The order is that of list_tree, and callers
// compare against it exactly.
std::vector<std::string> files_in(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& rel : test::list_tree(root))
    if (!rel.ends_with("/")) out.push_back(rel);
  return out;
}

TEST(Overlap, SharedDataStopsOnceTheSumPassesTheArchiveLength) {
  test::TempDir dir;
  auto first = test::stored_entry("a.bin", test::random_bytes(100000, 1));
  ZipTestEntry second;
  second.name = "b.bin";
  // Refers to the entry at index 0, a.bin. The copy below keeps this value, so c.bin also points
  // at a.bin and not at b.bin: three entries claim 100000 bytes that are stored once.
  second.shares_data_of = 0;
  ZipTestEntry third = second;
  third.name = "c.bin";
  const auto zip = write_zip(dir, "overlap.zip", {first, second, third});
  // A run without a destination only tests the archive; the overlap must stop it with the same
  // message as a run that writes to disk.
  for (bool test_run : {false, true}) {
    auto result = test::extract_file(zip, test_run ? std::nullopt : std::optional(dir / "out"), {.workers = 4});
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message);
    EXPECT_EQ(result.error().text(),
              "Extraction cancelled: the archive's entries overlap, which is a sign of a zip bomb.");
  }
  // Two entries sharing data are still within the archive's length: no stop.
  const auto pair = write_zip(dir, "pair.zip", {test::stored_entry("a.bin", test::random_bytes(100000, 1)),
                                                 test::stored_entry("b.bin", test::random_bytes(10, 2))});
  // These two entries carry data of their own, 100000 and 10 bytes, so what they claim together
  // fits in the archive and the guard must let them through.
  EXPECT_TRUE(test::extract_file(pair, dir / "pair", {.workers = 4}));
}

// 1.1 GiB of zeros as one zstd frame: a few tens of KiB, far past the 10001:1 ratio once 1 GiB is out.
std::vector<std::uint8_t> zstd_zeros(std::uint64_t size) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1);
  // The pledge must equal the bytes fed in below, or zstd refuses to end the frame.
  ZSTD_CCtx_setPledgedSrcSize(cctx, size);
  // One block of 1 MiB is fed again and again, so the input never needs size bytes of memory.
  std::vector<std::uint8_t> zeros(1 << 20, 0);
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buf(ZSTD_CStreamOutSize());
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - done));
    done += n;
    ZSTD_inBuffer in{zeros.data(), n, 0};
    // Only the last block may end the frame; ending it sooner would give several frames. For the
    // 1124 MiB used below, blocks 1 to 1123 continue and block 1124 ends. A size of 0 would skip
    // the loop and return no bytes at all.
    const ZSTD_EndDirective mode = done == size ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
      ZSTD_outBuffer o{buf.data(), buf.size(), 0};
      const std::size_t left = ZSTD_compressStream2(cctx, &o, &in, mode);
      out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(o.pos));
      // The two modes finish differently. While continuing, it is enough that the input was taken,
      // since zstd may hold output back for later. When ending, the input can be used up with
      // output still waiting, so the loop goes on with an emptied buffer until zstd reports 0
      // bytes left; stopping earlier would cut the frame's tail off.
      if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) break;
    }
  }
  ZSTD_freeCCtx(cctx);
  return out;
}

TEST(ZipBomb, ZstdEntryOverSizeAndRatioStopsWithoutLeavingTheFile) {
  test::TempDir dir;
  // 1024 MiB + 100 MiB = 1178599424 bytes. The extra 100 MiB leaves the guard room to act after 1
  // GiB is out and before the entry ends by itself.
  const std::uint64_t size = (1ULL << 30) + (100ULL << 20);
  ZipTestEntry bomb;
  bomb.name = "zeros.bin";
  // Method 93 is Zstandard in the zip format, matching the frame built for the data.
  bomb.method = 93;
  bomb.data = zstd_zeros(size);
  bomb.uncompressed_size = size;
  bomb.crc32 = 0;  // never reached: the guard stops first
  const auto zip = write_zip(dir, "bomb.zip",
                             {test::stored_entry("before.txt", test::compressible_bytes(1000, 1)), bomb});
  for (bool test_run : {true, false}) {
    SCOPED_TRACE(test_run ? "test run" : "to disk");
    JobProgress progress;
    auto result = test::extract_file(zip, test_run ? std::nullopt : std::optional(dir / "out"), {}, {}, &progress);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message);
    EXPECT_EQ(result.error().text(), "Extraction stopped: the archive expands abnormally and looks like a zip bomb.");
    // Fewer bytes than declared shows that decoding was broken off, not judged after the whole
    // entry had been written out.
    EXPECT_LT(progress.bytes_done(), size);
  }
  // The stop removes the file being written but not the entries finished before it. Only the run
  // to disk can have put anything here.
  EXPECT_EQ(files_in(dir / "out"), std::vector<std::string>{"before.txt"});
}

// Bytes expected is the sum of the declared sizes, unless any entry (a folder too) keeps its sizes in a
// data descriptor: then nothing is promised and the extraction still succeeds.
TEST(Progress, TotalIsZeroWhenAnyEntryUsesADataDescriptor) {
  test::TempDir dir;
  const auto a = test::compressible_bytes(300000, 1);
  const auto b = test::compressible_bytes(5000, 2);
  // The value is the index of the entry that gets the flag: 0 is the folder, 1 the deflated file,
  // 2 the stored file, and -1 leaves all three without it.
  for (int descriptor_on : {-1, 0, 1, 2}) {
    SCOPED_TRACE(descriptor_on);
    std::vector<ZipTestEntry> entries{test::stored_entry("d/", {}), test::deflated_entry("d/a.txt", a),
                                    test::stored_entry("b.txt", b)};
    // Bit 3 of a zip entry's flags says that its sizes and CRC-32 follow the data.
    if (descriptor_on >= 0) entries[static_cast<std::size_t>(descriptor_on)].flags |= 0x08;
    test::TempDir out;
    const auto zip = write_zip(out, "p.zip", entries);
    JobProgress progress;
    ASSERT_TRUE(test::extract_file(zip, out / "x", {}, {}, &progress));
    // Without a flag this is 300000 + 5000 = 305000. One flagged entry is enough to make it 0,
    // even the folder, which holds no data.
    EXPECT_EQ(progress.bytes_expected(), descriptor_on < 0 ? a.size() + b.size() : 0u);
    // The bytes done count real output, so they reach 305000 in all four rounds, whatever was
    // announced.
    EXPECT_EQ(progress.bytes_done(), a.size() + b.size());
  }
}

// Each case spoils one property of the same entry and keeps the rest, so a failure points at one
// check. All of them must give the same message and leave no file, with either backend, with or
// without workers.
TEST(DamagedEntry, WorkerEntriesReportTheNameAndLeaveNoFile) {
  test::TempDir dir;
  const auto data = test::compressible_bytes(300000, 5);
  struct Case {
    const char* what;
    ZipTestEntry entry;
  };
  std::vector<Case> cases;
  {
    auto e = test::stored_entry("docs/a.txt", data);
    e.crc32 ^= 1;
    cases.push_back({"stored, wrong CRC-32", e});
  }
  {
    auto e = test::deflated_entry("docs/a.txt", data);
    e.crc32 ^= 0x80000000;
    cases.push_back({"deflated, wrong CRC-32", e});
  }
  {
    auto e = test::deflated_entry("docs/a.txt", data);
    // The data still inflates to 300000 bytes and the CRC-32 still fits them, but 299999 are
    // declared, so only the size check can object. The next case declares 300001.
    e.uncompressed_size -= 1;
    cases.push_back({"deflated, longer than declared", e});
  }
  {
    auto e = test::deflated_entry("docs/a.txt", data);
    e.uncompressed_size += 1;
    cases.push_back({"deflated, shorter than declared", e});
  }
  {
    auto e = test::deflated_entry("docs/a.txt", data);
    e.data.resize(e.data.size() / 2);
    cases.push_back({"deflated, cut short", e});
  }
  {
    auto e = test::deflated_entry("docs/a.txt", data);
    // Overwrites 30 bytes in place, indexes 10 to 39. The compressed length stays the same, so the
    // damage lies in the deflate stream alone.
    for (std::size_t i = 10; i < 40; ++i) e.data[i] = 0xFF;
    cases.push_back({"deflated, garbage inside", e});
  }
  for (const auto& c : cases) {
    for (auto inflate : {InflateBackend::Zlib, InflateBackend::Isal}) {
      for (unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(fmt::format("{} {} workers {}", c.what, inflate_backend_name(inflate), workers));
        test::TempDir out;
        // The whole entry in front has the same content, so the message must pick out the damaged
        // one by name.
        const auto zip = write_zip(out, "damaged.zip", {test::stored_entry("ok.txt", data), c.entry});
        auto result = test::extract_file(zip, out / "x", {.workers = workers, .inflate = inflate});
        ASSERT_FALSE(result);
        ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message);
        EXPECT_EQ(result.error().text(), "damaged archive entry: docs/a.txt");
        EXPECT_FALSE(fs::exists(out / "x" / "docs" / "a.txt"));
      }
    }
  }
}

// A large entry's CRC-32 is taken by its writer thread and compared once the file is written.
TEST(DamagedEntry, LargeEntriesAreCheckedAfterTheirLastBlock) {
  test::TempDir dir;
  // Just past unzip_overlap_size, to take the path for large entries.
  const auto data = test::compressible_bytes(unzip_overlap_size + 12345, 8);
  struct Case {
    const char* what;
    ZipTestEntry entry;
    bool good;
  };
  std::vector<Case> cases;
  // The undamaged case proves that the late check accepts a good file; without it, a check that
  // refused every large entry would pass this test.
  cases.push_back({"deflated", test::deflated_entry("big/a.txt", data), true});
  {
    auto e = test::deflated_entry("big/a.txt", data);
    e.crc32 ^= 0x00010000;
    cases.push_back({"deflated, wrong CRC-32", e, false});
  }
  {
    auto e = test::stored_entry("big/a.txt", data);
    e.crc32 ^= 1;
    cases.push_back({"stored, wrong CRC-32", e, false});
  }
  for (const auto& c : cases) {
    for (unsigned workers : {0u, 2u}) {
      SCOPED_TRACE(fmt::format("{}, workers {}", c.what, workers));
      test::TempDir out;
      const auto zip = write_zip(out, "large.zip", {c.entry});
      auto result = test::extract_file(zip, out / "x", {.workers = workers, .inflate = InflateBackend::Isal});
      if (c.good) {
        ASSERT_TRUE(result);
        EXPECT_EQ(test::read_file(out / "x" / "big" / "a.txt"), data);
        continue;
      }
      ASSERT_FALSE(result);
      ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message);
      EXPECT_EQ(result.error().text(), "damaged archive entry: big/a.txt");
      EXPECT_FALSE(fs::exists(out / "x" / "big" / "a.txt"));
    }
  }
}

// The size decides how the same fault is reported: one byte over 16 MiB gives an Io error with
// InvalidData, while exactly 16 MiB gives a Message error.
TEST(DamagedEntry, CallingThreadEntriesFailAsReadErrors) {
  test::TempDir dir;
  // Over 16 MiB compressed, so decoded by the archive reader (on a worker that reads the entry itself, or
  // on the calling thread).
  auto e = test::stored_entry("big.bin", test::random_bytes((16u << 20) + 1, 6));
  e.crc32 ^= 1;
  const auto zip = write_zip(dir, "big.zip", {e});
  for (auto inflate : {InflateBackend::Zlib, InflateBackend::Isal}) {
    for (bool positioned : {true, false}) {
      SCOPED_TRACE(fmt::format("{} positioned {}", inflate_backend_name(inflate), positioned));
      // No worker count is given here, so the extraction picks its own. All four runs share one
      // destination, and each must remove its own file.
      auto result = test::extract_file(zip, dir / "x",
                                       {.workers = std::nullopt, .inflate = inflate, .positioned_reads = positioned});
      ASSERT_FALSE(result);
      ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Io);
      EXPECT_EQ(result.error().io_error()->kind(), IoErrorKind::InvalidData);
      EXPECT_FALSE(fs::exists(dir / "x" / "big.bin"));
    }
  }
  // Exactly 16 MiB of stored data goes to a worker, whose check names the entry.
  auto w = test::stored_entry("edge.bin", test::random_bytes(16u << 20, 7));
  w.crc32 ^= 1;
  auto result = test::extract_file(write_zip(dir, "edge.zip", {w}), dir / "y", {.workers = 2});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Message);
}

// Names that climb out of the destination are dropped without failing the run, and the others are
// rewritten to stay inside: a leading slash goes, a backslash separates folders, ':' and '?'
// become '_', and the reserved name CON gets a '_' in front. So seven entries leave four files.
TEST(UnsafeNames, NeverLeaveTheDestinationAndReservedNamesAreEscaped) {
  test::TempDir dir;
  const auto bytes = test::compressible_bytes(100, 1);
  const auto zip = write_zip(dir, "names.zip",
                             {test::stored_entry("../evil.txt", bytes), test::stored_entry("a/../../b.txt", bytes),
                              test::stored_entry("CON", bytes), test::stored_entry("ok/x?.txt", bytes),
                              test::stored_entry("/abs/p.txt", bytes), test::stored_entry("C:\\w\\v.txt", bytes),
                              test::stored_entry("..\\evil2.txt", bytes)});
  // The destination lies two levels down, so that a name climbing out with '..' would still land
  // inside the temporary folder, where the checks below can find it.
  auto result = test::extract_file(zip, dir / "sub" / "x", {.workers = 2});
  ASSERT_TRUE(result) << display_archive_error(result.error());
  EXPECT_EQ(files_in(dir / "sub" / "x"), (std::vector<std::string>{"C_/w/v.txt", "_CON", "abs/p.txt", "ok/x_.txt"}));
  // Listing the parent as well catches a file that escaped by one level, such as sub/evil.txt or
  // sub/b.txt.
  EXPECT_EQ(files_in(dir / "sub"), (std::vector<std::string>{"x/C_/w/v.txt", "x/_CON", "x/abs/p.txt", "x/ok/x_.txt"}));
  EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir / "sub" / "evil2.txt"));
}

TEST(SameFile, LaterEntryReplacesEarlierOneEvenThroughAFreeName) {
  // 'docs' is a file, so the folder docs/ becomes 'docs (2)'; the entry literally named 'docs (2)/readme.txt'
  // then lands on the same file as 'docs/readme.txt' and must replace it, never be written beside it.
  test::TempDir dir;
  const auto first = test::compressible_bytes(2u << 20, 1);
  const auto later = test::compressible_bytes(3000, 2);
  const auto zip = write_zip(dir, "same.zip",
                             {test::stored_entry("a.txt", test::random_bytes(5000, 3)),
                              test::deflated_entry("a.txt", later), test::stored_entry("docs", later),
                              test::deflated_entry("docs/readme.txt", first),
                              test::deflated_entry("docs (2)/readme.txt", later)});
  // The order in which workers finish can differ from run to run, so the archive is extracted
  // several times, each time into a fresh folder.
  for (int round = 0; round < 5; ++round) {
    test::TempDir out;
    auto result = test::extract_file(zip, out / "x", {.workers = 16});
    ASSERT_TRUE(result) << display_archive_error(result.error());
    // Five entries leave three files, since a.txt and the readme are each written twice.
    EXPECT_EQ(files_in(out / "x"), (std::vector<std::string>{"a.txt", "docs", "docs (2)/readme.txt"}));
    EXPECT_EQ(test::read_file(out / "x" / "a.txt"), later);
    // The earlier content is 2 MiB and the later one 3000 bytes, so comparing the whole file also
    // catches an old tail left behind the new data.
    EXPECT_EQ(test::read_file(out / "x" / "docs (2)" / "readme.txt"), later);
  }
}

TEST(SameFile, AFolderGoesBesideAFileOfAnEarlierEntryWhicheverThreadOpensIt) {
  // Workers open the files of their entries, later than the calling thread reaches the next entries: a
  // folder whose name an earlier entry's file takes must still go beside that file ('x (2)'), as a folder
  // entry and as the folder of a later file, at the top and inside a folder the run made.
  test::TempDir dir;
  const auto a = test::compressible_bytes(300000, 1);
  const auto b = test::compressible_bytes(2000, 2);
  std::vector<ZipTestEntry> entries;
  // These entries make the folder d before d/x arrives and give the workers a queue, so that x may
  // not be open yet when the calling thread reaches x/.
  for (int i = 0; i < 40; ++i) entries.push_back(test::deflated_entry(fmt::format("d/f{}.txt", i), b));
  for (const char* prefix : {"", "d/"}) {
    const std::string x = std::string(prefix) + "x";
    // Each prefix adds a file x, a folder entry of the same name and a file in that folder. The
    // file keeps its name because it comes first; the other two must share one 'x (2)'.
    entries.push_back(test::deflated_entry(x, a));
    entries.push_back(test::stored_entry(x + "/", {}));
    entries.push_back(test::deflated_entry(x + "/y.txt", b));
  }
  const auto zip = write_zip(dir, "beside.zip", entries);
  for (const std::optional<unsigned> workers : {std::optional<unsigned>(0), std::optional<unsigned>(1),
                                                std::optional<unsigned>(2), std::optional<unsigned>(16)}) {
    for (bool positioned : {true, false}) {
      SCOPED_TRACE(fmt::format("workers {} positioned {}", *workers, positioned));
      test::TempDir out;
      auto result = test::extract_file(zip, out / "o", {.workers = workers, .positioned_reads = positioned});
      ASSERT_TRUE(result) << display_archive_error(result.error());
      for (const char* prefix : {"", "d/"}) {
        EXPECT_EQ(test::read_file(out / "o" / (std::string(prefix) + "x")), a);
        EXPECT_EQ(test::read_file(out / "o" / (std::string(prefix) + "x (2)") / "y.txt"), b);
      }
      // 40 files in d, plus x and 'x (2)/y.txt' for each of the two prefixes: 40 + 2 * 2 = 44. A
      // file written twice under different names would raise the count.
      EXPECT_EQ(files_in(out / "o").size(), 44u);
    }
  }
}

TEST(Messages, FollowTheInterfaceLanguage) {
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(damaged_entry_message("docs/a.txt"), "пошкоджений запис архіву: docs/a.txt");
  EXPECT_EQ(worker_fault_message(), "збій потоку розпакування");
  EXPECT_EQ(overlapping_entries_message(),
            "Розпакування скасовано: записи архіву перекривають одні одних — це ознака zip-бомби.");
  // Puts English back for the tests that compare English texts. The checks above are EXPECT and
  // not ASSERT, so a failed one does not leave the test before this line.
  set_current_language(UiLanguage::En);
  EXPECT_EQ(worker_fault_message(), "extraction thread failed");
}

}  // namespace
}  // namespace brosk
