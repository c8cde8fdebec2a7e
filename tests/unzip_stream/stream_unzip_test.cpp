// Streaming extraction end to end: one archive cut every way gives the same tree; crafted archives for
// the descriptor search, the structure errors, the worker-size boundary, names, times and selections.
#include <gtest/gtest.h>

#include <chrono>

#include "locales/language.hpp"
#include "platform/zone_identifier.hpp"
#include "stream_test_helpers.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "unzip_stream/local_entry.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using test::Descriptor;
using test::StreamEntry;
using test::Zip64;
using Tree = std::map<std::string, std::vector<std::uint8_t>>;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Random bytes with the descriptor signature planted at a few places, so that the stored-data search
// meets false descriptors.
std::vector<std::uint8_t> with_false_signatures(std::size_t size, std::uint64_t seed) {
  // The size has to leave room for the planted offsets: 70,000 gives 0, 1000, 35,000 and 69,970.
  // The last one sits 30 bytes before the end, so the fields a descriptor would have after its
  // signature still fall inside the entry's own data.
  auto data = test::random_bytes(size, seed);
  // The ul suffixes keep the braced list of one type with size, which the loop needs to deduce its
  // element type.
  for (std::size_t at : {0ul, 1000ul, size / 2, size - 30}) {
    const std::uint8_t signature[] = {0x50, 0x4b, 0x07, 0x08};
    std::copy(std::begin(signature), std::end(signature), data.begin() + static_cast<long>(at));
  }
  return data;
}

// Every kind of entry a streaming writer makes, and the tree it should give.
struct MixedArchive {
  std::vector<StreamEntry> entries;
  Tree tree;
};

// Entries and expected tree are built side by side, so an entry added here also enters the tests
// that extract this archive and compare with the tree.
MixedArchive mixed_archive() {
  MixedArchive m;
  auto add = [&](StreamEntry e) {
    // Each slash ends a parent folder, which is entered with empty content: "docs/a.txt" adds
    // "docs/". Indexing the map leaves a folder that is already there as it is.
    for (std::size_t slash = e.name.find('/'); slash != std::string::npos; slash = e.name.find('/', slash + 1))
      m.tree[e.name.substr(0, slash + 1)];
    // A name ending in a slash has already been entered by the loop above. The content is copied
    // here, before the entry is moved away on the next step.
    if (!e.name.ends_with('/')) m.tree[e.name] = e.content;
    m.entries.push_back(std::move(e));
  };
  add({.name = "docs/", .method = 0});
  add({.name = "docs/a.txt", .content = test::compressible_bytes(100000, 1)});
  add({.name = "docs/stored.bin", .content = test::random_bytes(5000, 2), .method = 0});
  add({.name = "desc/signed.txt", .content = test::compressible_bytes(80000, 3), .descriptor = Descriptor::Signed});
  add({.name = "desc/unsigned.txt", .content = test::compressible_bytes(30000, 4), .descriptor = Descriptor::Unsigned});
  // Stored data does not mark its own end, so with a descriptor the extractor has to search for
  // it. The planted signatures make that search meet wrong candidates first.
  add({.name = "desc/stored.bin", .content = with_false_signatures(70000, 5), .method = 0,
       .descriptor = Descriptor::Signed});
  add({.name = "zip64/marked.txt", .content = test::compressible_bytes(20000, 6), .zip64 = Zip64::Marked});
  add({.name = "zip64/stored-desc.bin", .content = with_false_signatures(9000, 7), .method = 0,
       .descriptor = Descriptor::Signed, .zip64 = Zip64::Marked});
  add({.name = "zip64/record-only.txt", .content = test::compressible_bytes(12000, 8),
       .descriptor = Descriptor::Unsigned, .zip64 = Zip64::RecordOnly});
  // Three ways to say "no content": sizes known in the header, an empty DEFLATE stream before a
  // descriptor, and a descriptor that directly follows the header.
  add({.name = "empty.txt", .method = 0});
  add({.name = "empty-desc.txt", .descriptor = Descriptor::Signed});
  add({.name = "empty-stored-desc.txt", .method = 0, .descriptor = Descriptor::Signed});
  add({.name = "big/noise.bin", .content = test::random_bytes(300000, 9), .descriptor = Descriptor::Signed});
  add({.name = "big/noise-known.bin", .content = test::random_bytes(200000, 10)});
  add({.name = "ünïcødé ✓.txt", .content = bytes_of("non-ASCII name\n")});
  return m;
}

// Folders hold empty vectors and add nothing, so the sum can be compared directly with the byte
// count an extraction returns.
std::uint64_t file_bytes(const Tree& tree) {
  std::uint64_t total = 0;
  for (const auto& [name, content] : tree) total += content.size();
  return total;
}

TEST(StreamUnzip, EveryChunkingGivesTheSameTree) {
  const MixedArchive m = mixed_archive();
  const auto archive = test::build_stream_zip(m.entries);
  // Rows that name no backend run with the default one, and nullopt passes on no worker count at
  // all, which is different from the 0 of the row without threads.
  struct Plan {
    const char* what;
    test::ChunkPlan plan;
    std::optional<unsigned> workers;
    InflateBackend inflate = default_inflate_backend();
  };
  // Chunks of 1 and 7 bytes are shorter than a local header's fixed 30 bytes, so headers arrive in
  // pieces. The large chunks can bring several entries at once.
  const Plan plans[] = {
      {"1 byte", {.sizes = {1}}, std::nullopt},
      {"7 bytes", {.sizes = {7}}, std::nullopt},
      {"4096 bytes", {.sizes = {4096}}, std::nullopt},
      {"65536 bytes", {.sizes = {65536}}, std::nullopt},
      {"1 MiB", {.sizes = {1048576}}, std::nullopt},
      {"random sizes", {.seed = 11, .random_max = 5000}, std::nullopt},
      {"random large sizes", {.seed = 12, .random_max = 400000}, std::nullopt},
      {"no worker threads", {.sizes = {4096}}, 0u},
      {"one worker", {.seed = 13, .random_max = 70000}, 1u},
      {"zlib's inflate, 7 bytes", {.sizes = {7}}, std::nullopt, InflateBackend::Zlib},
      {"zlib's inflate, random sizes", {.seed = 14, .random_max = 100000}, std::nullopt, InflateBackend::Zlib},
  };
  for (const Plan& p : plans) {
    SCOPED_TRACE(p.what);
    // A new folder for each plan keeps files of an earlier plan from hiding one that this plan
    // failed to write.
    test::TempDir dir;
    JobProgress progress;
    UnzipOptions options;
    options.workers = p.workers;
    options.inflate = p.inflate;
    const auto run = test::run_stream(archive, p.plan, test::to_folder(dir / "out"), progress, options);
    ASSERT_TRUE(run.result) << test::describe(run.result);
    EXPECT_EQ(*run.result, file_bytes(m.tree));
    // The producer's outcome is kept apart from the extraction's: a good tree does not show that
    // the sending side also finished without an error.
    EXPECT_TRUE(run.producer);
    EXPECT_EQ(test::read_tree(dir / "out"), m.tree);
  }
}

TEST(StreamUnzip, ATestRunChecksEverythingAndWritesNothing) {
  const MixedArchive m = mixed_archive();
  const auto archive = test::build_stream_zip(m.entries);
  test::TempDir dir;
  JobProgress progress;
  const auto run = test::run_stream(archive, {}, test::test_run(), progress);
  ASSERT_TRUE(run.result) << test::describe(run.result);
  // The count is the same as for a real extraction, so it stands for the content decoded and not
  // for what reached the disk.
  EXPECT_EQ(*run.result, file_bytes(m.tree));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The rows below fill this by position, so a field inserted in the middle would shift the values
// after it. New fields belong at the end, with a default.
struct BuiltCase {
  const char* what;
  std::vector<StreamEntry> entries;
  bool central_directory = true;
  std::string outcome;         // "success" or the error's text
  std::optional<Tree> tree;    // what is left in the destination (nothing: not looked at, as a job
                               // queued before the failure may or may not have run)
  std::uint64_t written = 0;   // the result on success
  std::vector<std::uint8_t> tail{};  // bytes after the entries (in place of a central directory)
};

std::vector<BuiltCase> built_cases() {
  const auto text = test::compressible_bytes(50000, 21);
  // 14 bytes, which makes the totals below easy to follow.
  const auto small = bytes_of("hello, stream\n");
  std::vector<std::uint8_t> false_descriptor = test::random_bytes(3000, 22);
  {
    // The signature followed by values that a careless search would take: the CRC-32 of what precedes
    // it, but the sizes wrong.
    std::vector<std::uint8_t> fake = {0x50, 0x4b, 0x07, 0x08};
    // Taken over bytes 0 to 1499 only. The fake record is copied in from 1500 on, so it does not
    // change the data its CRC-32 was computed from.
    const std::uint32_t crc = test::crc_of(std::span(false_descriptor).first(1500));
    // ZIP fields are little-endian, so the low byte goes first.
    for (int i = 0; i < 4; ++i) fake.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    // Eight bytes make both 32-bit sizes 0x11111111, or 286,331,153, where a true descriptor at
    // this place would say 1500.
    for (int i = 0; i < 8; ++i) fake.push_back(0x11);
    std::copy(fake.begin(), fake.end(), false_descriptor.begin() + 1500);
  }
  auto bad_crc = [](StreamEntry e) {
    // Flipping one bit guarantees a value different from the right one, whatever the content is.
    e.crc = test::crc_of(e.content) ^ 1;
    return e;
  };
  std::vector<std::uint8_t> corrupt = test::deflate_raw(text);
  // The three lowest bits are read first: the final-block flag, then block type 3, which DEFLATE
  // reserves. Decoding therefore fails at the first block.
  corrupt[0] = 0xFF;  // an invalid block type
  std::vector<BuiltCase> cases;
  // An empty tree is a real expectation: the destination must hold nothing. Leaving the tree unset
  // would skip the comparison instead.
  const Tree nothing;
  // The search has to pass the fake record at 1500, although its signature and CRC-32 fit, and go
  // on to the true descriptor after 3000 bytes.
  cases.push_back({"stored data holding a descriptor signature whose values do not match",
                   {{.name = "s.bin", .content = false_descriptor, .method = 0, .descriptor = Descriptor::Signed}},
                   true, "success", Tree{{"s.bin", false_descriptor}}, false_descriptor.size()});
  // With neither a size in the header nor a signature to look for, the search runs to the end of
  // the input. That counts as a broken structure, and no partial s.bin may stay behind.
  cases.push_back({"a stored entry whose descriptor has no signature is never found",
                   {{.name = "s.bin", .content = small, .method = 0, .descriptor = Descriptor::Unsigned}},
                   true, "damaged archive: unexpected ZIP structure", nothing});
  cases.push_back({"a DEFLATE entry takes its descriptor with or without the signature",
                   {{.name = "a.txt", .content = text, .descriptor = Descriptor::Unsigned},
                    {.name = "b.txt", .content = small, .descriptor = Descriptor::Signed}},
                   true, "success", Tree{{"a.txt", text}, {"b.txt", small}}, text.size() + small.size()});
  // No entries at all: the first signature met is already past the entries, which is a valid empty
  // archive.
  cases.push_back({"the central directory first", {}, true, "success", nothing, 0});
  // The entry has a descriptor so that it is decoded on the calling thread and is complete before
  // the input ends. What became of a worker's file would not be certain at that point.
  cases.push_back({"the input ends after the last entry",
                   {{.name = "a.txt", .content = small, .descriptor = Descriptor::Signed}}, false, "damaged archive: unexpected ZIP structure",
                   Tree{{"a.txt", small}}});
  // The header promises 14 + 2000 bytes while only the 14 follow, and no central directory comes
  // after them that could be taken for data.
  cases.push_back({"the input ends inside a stored entry's data",
                   {{.name = "a.txt", .content = small, .method = 0, .compressed = small.size() + 2000}}, false,
                   "damaged archive: unexpected ZIP structure", nothing});
  // The last two bytes differ from the end record's PK 05 06 in one place only. The 0 for the
  // written count has to be spelled out to reach the tail by position.
  cases.push_back({"a signature that is no ZIP record",
                   {{.name = "a.txt", .content = small, .descriptor = Descriptor::Signed}}, false, "damaged archive: unexpected ZIP structure",
                   Tree{{"a.txt", small}}, 0, bytes_of("PK\x05\x05 and more")});
  // Bit 0 of the flags marks encryption. The entry before it stays on disk, while c.txt after it
  // is not written although it could be read.
  cases.push_back({"an encrypted entry ends the extraction",
                   {{.name = "a.txt", .content = small, .descriptor = Descriptor::Signed},
                    {.name = "secret.txt", .content = small, .extra_flags = 0x0001},
                    {.name = "c.txt", .content = small}},
                   true, "an archive entry is encrypted or uses an unsupported compression method",
                   Tree{{"a.txt", small}}});
  cases.push_back({"an unsupported method",
                   {{.name = "x.lzma", .content = small, .method = 14}}, true,
                   "an archive entry is encrypted or uses an unsupported compression method", nothing});
  // Decoding shows where the DEFLATE data really ends, so a descriptor that says 10 cannot belong
  // there. This is reported as broken structure, unlike a wrong uncompressed size further down,
  // which is blamed on the entry.
  cases.push_back({"a descriptor whose compressed size disagrees with the data",
                   {{.name = "a.txt", .content = text, .descriptor = Descriptor::Signed, .compressed = 10}}, true,
                   "damaged archive: unexpected ZIP structure", nothing});
  // The parent folder remains after the failure, but the file with the wrong checksum does not.
  // The descriptor case below expects the same from the streaming path.
  cases.push_back({"a CRC-32 mismatch of a worker entry",
                   {bad_crc({.name = "docs/a.txt", .content = text})}, true,
                   "damaged archive entry: docs/a.txt", Tree{{"docs/", {}}}});
  cases.push_back({"a CRC-32 mismatch of a descriptor entry",
                   {bad_crc({.name = "docs/a.txt", .content = text, .descriptor = Descriptor::Signed})}, true,
                   "damaged archive entry: docs/a.txt", Tree{{"docs/", {}}}});
  cases.push_back({"a size mismatch of a DEFLATE descriptor entry",
                   {{.name = "a.txt", .content = text, .descriptor = Descriptor::Signed, .size = text.size() - 1}},
                   true, "damaged archive entry: a.txt", nothing});
  // For stored data the sizes are part of what identifies a descriptor. With 15 recorded for 14
  // bytes the true one is not recognised, and the search runs on to the end.
  cases.push_back({"a size mismatch of a stored descriptor entry is a descriptor never found",
                   {{.name = "s.bin", .content = small, .method = 0, .descriptor = Descriptor::Signed,
                     .size = small.size() + 1}},
                   true, "damaged archive: unexpected ZIP structure", nothing});
  // Without a size in the header only decoding can find the end of the data, so undecodable bytes
  // lose the place in the stream and the structure error results. In the next case the size is
  // known, and the same bytes are the entry's own damage.
  cases.push_back({"undecodable DEFLATE data of a descriptor entry",
                   {{.name = "a.txt", .content = text, .descriptor = Descriptor::Signed, .data = corrupt}}, true,
                   "damaged archive: unexpected ZIP structure", nothing});
  cases.push_back({"undecodable DEFLATE data of a worker entry",
                   {{.name = "a.txt", .content = text, .data = corrupt}}, true, "damaged archive entry: a.txt",
                   nothing});
  // Skipped entries do not count in the result either: only the 14 bytes of ok.txt are expected.
  cases.push_back({"unsafe names are not written, the rest is",
                   {{.name = "../evil.txt", .content = small}, {.name = "/abs/../../x.txt", .content = text},
                    {.name = "ok.txt", .content = small}},
                   true, "success", Tree{{"ok.txt", small}}, small.size()});
  // The error carries the name as the archive has it. Neither the folder a nor the later ok.txt
  // may appear.
  cases.push_back({"the data of an unsafe name is still checked",
                   {bad_crc({.name = "a/../b.txt", .content = small}), {.name = "ok.txt", .content = small}}, true,
                   "damaged archive entry: a/../b.txt", nothing});
  // A trailing backslash marks a folder as a slash does, so "d2\" becomes d2/. The nested name
  // also brings its parent d3/.
  cases.push_back({"folders, with and without data descriptors",
                   {{.name = "d1/", .method = 0}, {.name = "d2\\", .method = 0, .descriptor = Descriptor::Signed},
                    {.name = "d3/sub/", .descriptor = Descriptor::Signed}},
                   true, "success", Tree{{"d1/", {}}, {"d2/", {}}, {"d3/", {}}, {"d3/sub/", {}}}, 0});
  // The pairs cover worker after worker, streamed after worker and worker after streamed. The
  // result counts replaced files too: seven entries, four small and three large, though four files
  // remain.
  cases.push_back({"a later entry of the same name replaces the earlier one",
                   {{.name = "same.txt", .content = text}, {.name = "same.txt", .content = small},
                    {.name = "desc.txt", .content = small},
                    {.name = "desc.txt", .content = text, .descriptor = Descriptor::Signed},
                    {.name = "last.txt", .content = text, .descriptor = Descriptor::Signed},
                    {.name = "LAST.txt", .content = small}, {.name = "last.txt", .content = small}},
                   true, "success", Tree{{"same.txt", small}, {"desc.txt", text}, {"last.txt", small}, {"LAST.txt", small}},
                   4 * small.size() + 3 * text.size()});
  // The workers open the files of their entries, after this thread has gone on: a folder that an
  // earlier entry's file names must still go beside that file, as a folder entry and as a later file's.
  cases.push_back({"a folder goes beside the file of an earlier entry",
                   {{.name = "x", .content = text}, {.name = "x/", .method = 0}, {.name = "x/y.txt", .content = small},
                    {.name = "d/f.txt", .content = small}, {.name = "d/z", .content = text},
                    {.name = "d/z/w.txt", .content = small}},
                   true, "success",
                   Tree{{"x", text}, {"x (2)/", {}}, {"x (2)/y.txt", small}, {"d/", {}}, {"d/f.txt", small},
                        {"d/z", text}, {"d/z (2)/", {}}, {"d/z (2)/w.txt", small}},
                   2 * text.size() + 3 * small.size()});
  // Holds only where the temporary folder's file system is case-sensitive. Elsewhere the two names
  // would be one file.
  cases.push_back({"names that differ only in case are files of their own here",
                   {{.name = "Readme.txt", .content = text}, {.name = "README.TXT", .content = small}}, true,
                   "success", Tree{{"Readme.txt", text}, {"README.TXT", small}}, text.size() + small.size()});
  // Failing rows leave the written count at 0, as a failed run has no count to compare.
  return cases;
}

TEST(StreamUnzip, BuiltCases) {
  for (const BuiltCase& c : built_cases()) {
    SCOPED_TRACE(c.what);
    auto archive = test::build_stream_zip(c.entries, c.central_directory);
    archive.insert(archive.end(), c.tail.begin(), c.tail.end());
    // Three-byte chunks split every four-byte signature, wherever it starts. The 1 MiB chunk
    // delivers each of these archives whole.
    for (const test::ChunkPlan& plan : {test::ChunkPlan{.sizes = {3}}, test::ChunkPlan{.sizes = {1 << 20}}}) {
      test::TempDir dir;
      JobProgress progress;
      const auto run = test::run_stream(archive, plan, test::to_folder(dir / "out"), progress);
      EXPECT_EQ(test::describe(run.result), c.outcome);
      // The tree is compared after failures too, which shows what a broken archive is allowed to
      // leave behind.
      if (c.tree) {
        EXPECT_EQ(test::read_tree(dir / "out"), *c.tree);
      }
      if (run.result) {
        EXPECT_EQ(*run.result, c.written);
      }
    }
  }
}

// The central directory and everything after it is read to the end, so that the producer's own checks
// of its input's end still run.
TEST(StreamUnzip, TheRestAfterTheEntriesIsReadToTheEnd) {
  const auto small = bytes_of("x");
  auto archive = test::build_stream_zip({{.name = "a.txt", .content = small}});
  // Adds 20,971,520 bytes. A reader that stopped at the central directory would leave most of them
  // unsent, and the chunk count below would fall short.
  archive.resize(archive.size() + (20 << 20), 0x5A);  // much more than the channel holds
  JobProgress progress;
  const auto run = test::run_stream(archive, {.sizes = {1 << 20}}, test::test_run(), progress);
  ASSERT_TRUE(run.result) << test::describe(run.result);
  EXPECT_EQ(*run.result, 1u);
  EXPECT_TRUE(run.producer);
  // Division rounded up: a little over 20 MiB in chunks of 1 MiB makes 21, the last one only
  // partly filled.
  EXPECT_EQ(run.chunks_sent, (archive.size() + (1 << 20) - 1) / (1 << 20));
}

// A small entry of known size goes to the workers, whose sinks count bytes done; one byte more and it is
// decoded from the stream on the calling thread, which leaves the progress to the producer.
TEST(StreamUnzip, SixteenMebibytesGoToTheWorkersOneByteMoreStreams) {
  for (const std::size_t size : {std::size_t{16} << 20, (std::size_t{16} << 20) + 1}) {
    SCOPED_TRACE(size);
    const auto data = test::random_bytes(size, 31);
    // Stored without a descriptor, the entry has the same compressed and uncompressed size, both
    // in its header, so it sits exactly on the limit whichever of the two is compared.
    const auto archive = test::build_stream_zip({{.name = "big.bin", .content = data, .method = 0}});
    test::TempDir dir;
    JobProgress progress;
    const auto run = test::run_stream(archive, {.seed = 5, .random_max = 1 << 20}, test::to_folder(dir / "out"), progress);
    ASSERT_TRUE(run.result) << test::describe(run.result);
    EXPECT_EQ(*run.result, size);
    // The content is the same by either path, so the progress count is what tells them apart:
    // 16,777,216 from the workers, 0 when the entry is streamed.
    EXPECT_EQ(progress.bytes_done(), size == (16u << 20) ? size : 0u);
    EXPECT_EQ(test::read_file(dir / "out" / "big.bin"), data);
  }
}

TEST(StreamUnzip, TimesComeFromTheHeaderUnlessTheyAreImpossible) {
  // DOS times are local times without a zone, so the expected instant depends on the zone in
  // force. Fixing it makes the result the same on every machine.
  test::ScopedTimeZone zone("Europe/Kyiv");
  const std::uint16_t valid_date = (2021 - 1980) << 9 | 3 << 5 | 14;  // 2021-03-14
  // Seconds are stored in steps of two, so 27 stands for 54.
  const std::uint16_t valid_time = 9 << 11 | 26 << 5 | 27;             // 09:26:54
  // 1980 was a leap year, but its February still ended on the 29th.
  const std::uint16_t impossible_date = 0 << 9 | 2 << 5 | 30;          // 1980-02-30
  // The hour has five bits and can hold up to 31, so 24 fits the field without being a valid hour.
  const std::uint16_t impossible_time = 24 << 11;                       // 24:00
  const auto content = test::compressible_bytes(1000, 41);
  std::vector<StreamEntry> entries;
  // Each kind of time goes through both paths: sizes known in the header for the workers, a
  // descriptor for the streaming side.
  for (Descriptor d : {Descriptor::None, Descriptor::Signed}) {
    const std::string suffix = d == Descriptor::None ? "-worker" : "-streamed";
    entries.push_back({.name = "valid" + suffix, .content = content, .descriptor = d, .dos_time = valid_time,
                       .dos_date = valid_date});
    entries.push_back({.name = "bad-date" + suffix, .content = content, .descriptor = d, .dos_time = valid_time,
                       .dos_date = impossible_date});
    entries.push_back({.name = "bad-time" + suffix, .content = content, .descriptor = d,
                       .dos_time = impossible_time, .dos_date = valid_date});
  }
  test::TempDir dir;
  // Taken before the run, with a minute to spare for a file system whose clock is coarser than
  // this one.
  const auto before = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  const auto run = test::run_stream(test::build_stream_zip(entries), test::to_folder(dir / "out"));
  ASSERT_TRUE(run.result) << test::describe(run.result);
  // Kyiv is two hours ahead of UTC on that day, so 09:26:54 becomes 07:26:54 UTC, 1,615,706,814
  // seconds after the start of 1970.
  const auto expected = dos_modified_time(valid_date, valid_time);
  ASSERT_TRUE(expected);
  // File times are 100-ns ticks since 1601; the file system's clock counts from 1970.
  const auto expected_time = std::chrono::sys_seconds(std::chrono::seconds((*expected - 116444736000000000ULL) / 10000000));
  for (const char* suffix : {"-worker", "-streamed"}) {
    SCOPED_TRACE(suffix);
    const auto valid = fs::last_write_time(dir / "out" / (std::string("valid") + suffix));
    // The file system keeps finer units than a second, so the time is cut to whole seconds before
    // it is compared.
    EXPECT_EQ(std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::to_sys(valid)), expected_time);
    for (const char* bad : {"bad-date", "bad-time"}) EXPECT_GT(fs::last_write_time(dir / "out" / (std::string(bad) + suffix)), before) << bad;
  }
}

TEST(StreamUnzip, ASelectionWritesOnlyTheSelectedPaths) {
  const MixedArchive m = mixed_archive();
  const auto archive = test::build_stream_zip(m.entries);
  test::TempDir dir;
  ExtractRequest request = test::to_folder(dir / "out");
  // One folder, given without a trailing slash and meaning all that lies in it, and one single
  // file from another folder.
  request.selection = std::vector<std::string>{"desc", "zip64/marked.txt"};
  JobProgress progress;
  const auto run = test::run_stream(archive, {}, request, progress);
  ASSERT_TRUE(run.result) << test::describe(run.result);
  Tree expected;
  for (const auto& [name, content] : m.tree)
    if (name.starts_with("desc/") || name == "zip64/marked.txt") expected[name] = content;
  expected["desc/"];
  // The loop does not take this folder, as only one file in it was selected, yet it must exist to
  // hold that file.
  expected["zip64/"];
  EXPECT_EQ(test::read_tree(dir / "out"), expected);
  EXPECT_EQ(*run.result, file_bytes(expected));
}

TEST(StreamUnzip, EveryFileGetsTheArchivesMarkOfTheWeb) {
  test::TempDir dir;
  const std::string zone_text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const std::vector<std::uint8_t> zone(zone_text.begin(), zone_text.end());
  // A probe file is marked and read back first. Where the mark does not survive, the test could
  // only fail for reasons outside the extraction, so it is skipped.
  test::write_file(dir / "probe", std::string_view("x"));
  write_zone_identifier(dir / "probe", zone);
  if (!read_zone_identifier(dir / "probe")) GTEST_SKIP() << "the temporary folder keeps no extended attributes";
  // One entry for the workers and one with a descriptor for the streaming path, as each path has
  // to leave the mark on its own files.
  const auto archive = test::build_stream_zip(
      {{.name = "w.txt", .content = bytes_of("worker")},
       {.name = "s.txt", .content = bytes_of("streamed"), .descriptor = Descriptor::Signed}});
  ExtractRequest request = test::to_folder(dir / "out");
  request.zone = zone;
  JobProgress progress;
  const auto run = test::run_stream(archive, {}, request, progress);
  ASSERT_TRUE(run.result) << test::describe(run.result);
  EXPECT_EQ(read_zone_identifier(dir / "out" / "w.txt"), zone);
  EXPECT_EQ(read_zone_identifier(dir / "out" / "s.txt"), zone);
}

TEST(StreamUnzip, ADestinationThatCannotBeMadeIsAnIoError) {
  test::TempDir dir;
  test::write_file(dir / "file", std::string_view("in the way"));
  // A regular file stands where a parent folder is needed. The archive has no entries, so the
  // error can come only from making the destination.
  const auto run = test::run_stream(test::build_stream_zip({}), test::to_folder(dir / "file" / "out"));
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind(), ArchiveError::Kind::Io);
}

TEST(StreamUnzip, ACancelSeenBeforeAnEntryStopsTheExtraction) {
  const auto archive = test::build_stream_zip({{.name = "a.txt", .content = bytes_of("a")}});
  test::TempDir dir;
  JobProgress progress;
  // Asked for before the run begins, so the outcome does not depend on timing.
  progress.request_cancel();
  const auto run = test::run_stream(archive, {}, test::to_folder(dir / "out"), progress);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind(), ArchiveError::Kind::Cancelled);
  EXPECT_TRUE(test::read_tree(dir / "out").empty());
}

TEST(StreamUnzip, TheMessagesFollowTheInterfaceLanguage) {
  // The language is shared by the whole process, and other tests compare English texts. It has to
  // be set back before this test ends, so the checks in between are ones that do not leave the
  // function early.
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(unsupported_entry_message(), "запис архіву зашифровано або стиснено непідтримуваним методом");
  EXPECT_EQ(unexpected_structure_error().text(), "пошкоджений архів: неочікувана структура ZIP");
  const auto run = test::run_stream(test::build_stream_zip({{.name = "x", .content = bytes_of("x"),
                                                             .descriptor = Descriptor::Signed, .crc = 1}}),
                                    test::test_run());
  EXPECT_EQ(test::describe(run.result), "пошкоджений запис архіву: x");
  set_current_language(UiLanguage::En);
  EXPECT_EQ(unsupported_entry_message(), "an archive entry is encrypted or uses an unsupported compression method");
  EXPECT_EQ(unexpected_structure_error().text(), "damaged archive: unexpected ZIP structure");
}

}  // namespace
}  // namespace brosk
