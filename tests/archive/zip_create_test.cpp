/*
 * Drives ZIP creation at two levels: pack_to and the volume test go through create_zip_parallel to
 * files on disk, while other tests call write_zip_stream with a sink and settings of their own.
 * Those settings can replace the salt source and the thread starter, which is how equal bytes,
 * failing salts and failed thread starts are brought about. Results are judged by outside ZIP
 * tools and by parsing the written headers. Where a run is made to stop early, the tests look at
 * its error and at traces such as the bytes in the sink, the last name opened or the engine
 * threads still alive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "archive/zip_create.hpp"
#include "creation_fixture.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"
#include "support/zip_layout.hpp"
#include "volumes/volume_names.hpp"

namespace brosk {
namespace {

constexpr std::size_t MiB = 1 << 20;
constexpr Salt16 fixed_salt = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 121, 98, 219};

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

ZipOutput new_single_file(const std::filesystem::path& path) {
  auto file = File::create_new(path);
  EXPECT_TRUE(file) << path;
  return ZipOutput::single_file(std::move(*file));
}

// Writes the archive of `inputs` to `path` through create_zip_parallel and finishes the file.
void pack_to(const std::vector<InputEntry>& inputs, const std::filesystem::path& path, unsigned threads,
             std::optional<std::string_view> password = std::nullopt) {
  // ASSERT in a void helper returns only from the helper, so a failed pack is recorded and the
  // calling test goes on. The output is taken back from the result and finished here, before a
  // peer reads the file.
  JobProgress progress;
  auto made = create_zip_parallel(inputs, new_single_file(path), progress, threads,
                                  password ? std::optional(bytes_of(*password)) : std::nullopt);
  ASSERT_TRUE(made) << display_archive_error(made.error());
  ASSERT_TRUE(finish_single_file_output(made->take_single_file()));
}

// Our threads alive now: every thread the engine starts names itself "brosk-...", so neither the test's
// own threads nor a sanitizer's helper thread are counted.
std::size_t our_thread_count() {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // The kernel lists one folder per thread here. A thread that ends during the loop leaves its
    // comm unreadable, and the empty name is then not counted.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("brosk-")) ++n;
  }
  return n;
}

TEST(CreateZip, TheFixtureTreePassesEveryPeer) {
  test::TempDir src, out;
  const auto tree = test::write_creation_tree(src.path());
  const auto inputs = test::inputs_of_folder(tree);
  pack_to(inputs, out / "tree.zip", 4);
  test::expect_peers_accept(out / "tree.zip", src.path());

  // What the pipeline decided shows in the central directory.
  const auto zip = test::read_file(out / "tree.zip");
  auto layout = test::parse_zip_layout(zip);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->entries.size(), inputs.size());
  struct Expect {
    const char* name;
    std::uint16_t method;
    bool descriptor;
  };
  // Method 0 is stored and 8 is deflated. Files from 1 MiB up carry a data descriptor after their
  // data, photo.jpg too although it is stored; the smaller ones have their sizes in the local
  // header. Names are in byte order, which puts Ü and ї after "sub".
  const Expect expected[] = {
      {"tree/", 0, false},           {"tree/empty folder/", 0, false}, {"tree/empty.txt", 0, false},
      {"tree/exact.txt", 8, true},   {"tree/mixed.dat", 8, true},      {"tree/photo.jpg", 0, true},
      {"tree/sub/", 0, false},       {"tree/sub/nested.txt", 8, false}, {"tree/Über straße.txt", 8, false},
      {"tree/ї порожня/", 0, false},
  };
  ASSERT_EQ(std::size(expected), layout->entries.size());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = layout->entries[i];
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.method, expected[i].method) << e.name;
    // Flag bit 3 marks a data descriptor and bit 11 a UTF-8 name. Byte C3 begins Ü and ß, and D1
    // begins ї, so the search finds just the two non-ASCII names.
    EXPECT_EQ((e.flags & 0x0008) != 0, expected[i].descriptor) << e.name;
    EXPECT_EQ((e.flags & 0x0800) != 0, e.name.find_first_of("\xC3\xD1") != std::string::npos) << e.name;
  }
}

TEST(CreateZip, WithAPasswordEveryFileIsAnAesEntryAndFoldersAreNot) {
  test::TempDir src, out;
  const auto tree = test::write_creation_tree(src.path());
  pack_to(test::inputs_of_folder(tree), out / "secret.zip", 3, "пароль pw");
  test::expect_peers_accept(out / "secret.zip", src.path(), "пароль pw");

  auto layout = test::parse_zip_layout(test::read_file(out / "secret.zip"));
  ASSERT_TRUE(layout);
  for (const auto& e : layout->entries) {
    const bool folder = e.name.ends_with('/');
    // 99 marks an AES entry, whose real method is in its extra field, and readers need version 5.1
    // for it. The empty file is encrypted too; folders stay stored entries of version 2.0.
    EXPECT_EQ(e.method, folder ? 0 : 99) << e.name;
    EXPECT_EQ(e.version_needed, folder ? 20 : 51) << e.name;
  }
  BROSK_REQUIRE_TOOL("7zz");
  BROSK_REQUIRE_TOOL("bsdtar");
  auto wrong = test::run_tool({"7zz", "t", "-pwrong", (out / "secret.zip").string()});
  EXPECT_NE(wrong.exit_code, 0) << wrong.output;
  test::TempDir scratch;
  auto wrong_tar = test::run_tool(
      {"bsdtar", "--passphrase", "wrong", "-x", "-f", (out / "secret.zip").string(), "-C", scratch.path().string()});
  EXPECT_NE(wrong_tar.exit_code, 0) << wrong_tar.output;
}

TEST(CreateZip, VolumesOfTheTreeTestAsOneArchive) {
  BROSK_REQUIRE_TOOL("7zz");
  test::TempDir src, out;
  const auto tree = test::write_creation_tree(src.path());
  JobProgress progress;
  auto made = create_zip_parallel(test::inputs_of_folder(tree), ZipOutput::volumes(VolumeWriter(out / "x.part", MiB)),
                                  progress, 4, std::nullopt);
  ASSERT_TRUE(made) << display_archive_error(made.error());
  auto volumes = finish_zip_output(made->take_volumes());
  ASSERT_TRUE(volumes);
  // photo.jpg is stored noise of 2 MiB and fills two volumes by itself, so the headers and other
  // entries need at least a third.
  EXPECT_GE(volumes->size(), 3u);
  // The volumes are written under temporary names based on x.part and get their final ones only
  // now. 7zz is given the first and finds the rest by their numbers.
  auto first = finalize_volume_names(*volumes, out.path(), "x", "zip");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filename(), "x.zip.001");
  auto tested = test::run_tool({"7zz", "t", first->string()});
  EXPECT_EQ(tested.exit_code, 0) << tested.output;
}

// The n-th salt a counting source gives (n from 0).
Salt16 counted_salt(std::uint32_t n) {
  // Bytes 0 to 3 hold n in little-endian order and the other twelve stay those of fixed_salt: n =
  // 258 gives 2, 1, 0, 0. Distinct n give distinct salts, so a salt tells which draw it came from.
  Salt16 salt = fixed_salt;
  store_le32(salt.data(), n);
  return salt;
}

// The fixture tree and, behind it, many small files: encrypted, each one's key derivation outweighs
// its compression, so the compression threads finish them out of order.
std::vector<InputEntry> tree_and_small_files(const std::filesystem::path& parent) {
  auto inputs = test::inputs_of_folder(test::write_creation_tree(parent));
  std::filesystem::create_directory(parent / "small");
  for (int i = 0; i < 300; ++i) {
    // Counting from 1000 keeps four digits, so f1000 to f1299 sort in the order they are made.
    const std::string name = "small/f" + std::to_string(1000 + i) + ".txt";
    // Sizes lie between 1 and 500 bytes: i = 71 gives 1 + 497 = 498 and i = 72 wraps to 1 + 4 = 5.
    // The record below repeats the formula because it has to state the size of the file.
    test::write_file(parent / name, std::string(static_cast<std::size_t>(1 + i * 7 % 500), char('a' + i % 26)));
    inputs.push_back({parent / name, name, static_cast<std::uint64_t>(1 + i * 7 % 500), std::nullopt, false});
  }
  return inputs;
}

TEST(CreateZip, ThreadCountsGiveTheSameBytes) {
  test::ScopedTimeZone zone("UTC");
  test::TempDir src;
  const auto inputs = tree_and_small_files(src.path());
  for (const bool aes : {false, true}) {
    std::vector<std::vector<std::uint8_t>> archives;
    for (unsigned threads : {1u, 2u, 16u}) {
      VectorWriter sink;
      JobProgress progress;
      ZipStreamSettings settings;
      settings.threads = threads;
      if (aes) settings.password = bytes_of("pw");
      std::uint32_t drawn = 0;
      // Counting starts again at 0 for each archive, so equal bytes require the salts to reach the
      // files in the same order whatever the thread count. The counter has no lock, so the source
      // must not be called from two threads at once.
      settings.salts = [&drawn] { return IoResult<Salt16>(counted_salt(drawn++)); };
      auto written = write_zip_stream(inputs, sink, progress, settings);
      ASSERT_TRUE(written) << display_archive_error(written.error());
      archives.push_back(std::move(sink.bytes()));
    }
    EXPECT_EQ(archives[0], archives[1]) << (aes ? "AES" : "plain");
    EXPECT_EQ(archives[0], archives[2]) << (aes ? "AES" : "plain");
    if (!aes) continue;
    // The salts follow the file entries in order: the k-th file's salt is the k-th drawn.
    auto layout = test::parse_zip_layout(archives[2]);
    ASSERT_TRUE(layout);
    std::uint32_t file = 0;
    for (const auto& entry : layout->entries) {
      if (entry.name.ends_with('/')) continue;
      auto header = test::parse_local_header(archives[2], entry.offset);
      ASSERT_TRUE(header) << entry.name;
      const Salt16 expected = counted_salt(file++);
      // An encrypted entry's data begins with its 16-byte salt, directly behind the local header,
      // whose size includes the name and extra field.
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), archives[2].begin() + entry.offset + header->size))
          << entry.name << " has another file's salt";
    }
    // 6 files of the fixture tree, the empty one included, and 300 small ones; folders draw no
    // salt.
    EXPECT_EQ(file, 306u);
  }
}

// Every encrypted entry, derived on whichever thread, opens with the password in an outside reader.
TEST(CreateZip, ManySmallEncryptedFilesOpenInPeers) {
  test::TempDir src, out;
  // Called for the files it writes. Its list has no record for the folder "small", so the inputs
  // are built anew from the disk.
  tree_and_small_files(src.path());
  auto inputs = test::inputs_of_folder(src.path() / "tree");
  auto small = test::inputs_of_folder(src.path() / "small");
  inputs.insert(inputs.end(), small.begin(), small.end());
  pack_to(inputs, out / "many.zip", 8, "pw");
  test::expect_peers_accept(out / "many.zip", src.path(), "pw");
}

TEST(CreateZip, AFailingSaltSourceEndsTheArchiveAfterTheFilesBeforeIt) {
  test::TempDir src;
  std::vector<InputEntry> inputs;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    test::write_file(src / name, name);
    inputs.push_back({src / name, name, 5, std::nullopt, false});
  }
  const std::size_t before = our_thread_count();
  VectorWriter sink;
  JobProgress progress;
  ZipStreamSettings settings;
  settings.threads = 4;
  settings.password = bytes_of("pw");
  int drawn = 0;
  settings.salts = [&drawn]() -> IoResult<Salt16> {
    // a.txt and b.txt get salts 0 and 1. The third call, for c.txt, fails, and since drawn stays
    // at 2 any later call would fail as well.
    if (drawn == 2) return io_fail(IoErrorKind::Other, "no random");
    return counted_salt(drawn++);
  };
  auto written = write_zip_stream(inputs, sink, progress, settings);
  ASSERT_FALSE(written);
  ASSERT_EQ(written.error().kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(written.error().io_error()->message(), "no random");
  EXPECT_EQ(progress.current_name(), "c.txt") << "d.txt was never opened";
  EXPECT_EQ(our_thread_count(), before);
  // a.txt and b.txt are complete encrypted entries (header, then salt, verification, data and code as
  // the header counts them); nothing follows.
  std::uint64_t at = 0;
  for (const char* name : {"a.txt", "b.txt"}) {
    auto h = test::parse_local_header(sink.bytes(), at);
    ASSERT_TRUE(h) << name;
    EXPECT_EQ(h->name, name);
    EXPECT_EQ(h->method, 99);
    EXPECT_GT(h->compressed, aes_entry_overhead);
    at += h->size + h->compressed;
  }
  // The stream ends exactly behind b.txt, so neither a piece of c.txt nor a central directory was
  // written.
  EXPECT_EQ(at, sink.bytes().size());
}

TEST(CreateZip, FoldersOnlyAndNoInputsStillMakeAnArchive) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "a" / "b");
  // The first list has a record for a and one for a/b. The second is empty and must still give an
  // archive that parses, with zero entries.
  for (const auto& inputs : {test::inputs_of_folder(dir / "a"), std::vector<InputEntry>{}}) {
    VectorWriter sink;
    JobProgress progress;
    ASSERT_TRUE(write_zip_stream(inputs, sink, progress, {}));
    auto layout = test::parse_zip_layout(sink.bytes());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->entries.size(), inputs.size());
  }
}

// A file written through holes where the data is all zeros, so that a 4 GiB archive of a sparse input
// costs no disk.
class SparseFileSink final : public Writer {
 public:
  explicit SparseFileSink(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_CREAT | O_WRONLY, 0644)) {}
  // Skipped zeros at the end leave the file shorter than the stream, so its length is set here.
  // The file is complete only once the sink is destroyed, and a reader must wait for that.
  ~SparseFileSink() override {
    if (fd_ >= 0) {
      EXPECT_EQ(::ftruncate(fd_, static_cast<off_t>(position_)), 0);
      ::close(fd_);
    }
  }
  // Compares the data with zeros in steps of 64 KiB and stops at the first block that differs. A
  // buffer of zeros only moves position_, and one with any other byte is written whole at that
  // offset. After a failed write position_ stays put.
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    static const std::vector<std::uint8_t> zero_block(1 << 16, 0);
    bool zeros = true;
    for (std::size_t at = 0; zeros && at < data.size(); at += zero_block.size()) {
      const std::size_t n = std::min(zero_block.size(), data.size() - at);
      zeros = std::memcmp(data.data() + at, zero_block.data(), n) == 0;
    }
    if (!zeros && ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(position_)) != ssize_t(data.size()))
      return io_fail(IoErrorKind::Other, "pwrite failed");
    position_ += data.size();
    return data.size();
  }

 private:
  int fd_;
  std::uint64_t position_ = 0;
};

TEST(CreateZip, AnEntryOver4GiBAndAnOffsetPastItOpenInPeers) {
  BROSK_REQUIRE_TOOL("7zz");
  BROSK_REQUIRE_TOOL("unzip");
  BROSK_REQUIRE_TOOL("python3");
  // Holes read from a memory file system cost no page-cache fill: the 4 GiB input reads fast.
  test::TempDir src(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path());
  test::TempDir out;
  // 4,298,113,031 bytes, above the 4,294,967,295 a 32-bit field can hold. The size of huge.mkv
  // and, as it is stored, the offset of after.txt behind it both need ZIP64 fields.
  const std::uint64_t big = (4ull << 30) + 3 * MiB + 7;
  {
    std::ofstream touch(src / "huge.mkv");
  }
  std::filesystem::resize_file(src / "huge.mkv", big);  // sparse: stored by its extension, all zeros
  test::write_file(src / "after.txt", "after the big one\n");
  std::vector<InputEntry> inputs{{src / "huge.mkv", "huge.mkv", big, std::nullopt, false},
                                 {src / "after.txt", "after.txt", 18, std::nullopt, false}};
  const auto path = out / "big.zip";
  {
    // The enclosing block ends before the first peer runs, so the destructor has set the file
    // length by then.
    SparseFileSink sink(path);
    JobProgress progress;
    ZipStreamSettings settings;
    settings.threads = 8;
    auto written = write_zip_stream(inputs, sink, progress, settings);
    ASSERT_TRUE(written) << display_archive_error(written.error());
  }
  // Testing the 4 GiB of zeros would only time the peer; the listing and the entry after them show
  // that the ZIP64 fields are read right.
  auto seven = test::run_tool({"7zz", "l", path.string()});
  EXPECT_EQ(seven.exit_code, 0) << seven.output;
  EXPECT_NE(seven.output.find(std::to_string(big)), std::string::npos) << seven.output;
  // To test this entry the peer has to follow an offset beyond 4 GiB.
  auto seven_after = test::run_tool({"7zz", "t", path.string(), "after.txt"});
  EXPECT_EQ(seven_after.exit_code, 0) << seven_after.output;
  auto unzip = test::run_tool({"unzip", "-l", path.string()});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output;
  EXPECT_NE(unzip.output.find(std::to_string(big)), std::string::npos) << unzip.output;
  auto after = test::run_tool({"unzip", "-p", path.string(), "after.txt"});
  EXPECT_EQ(after.output, "after the big one\n");
  auto python = test::run_tool(
      {"python3", "-c",
       "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); i = z.getinfo('huge.mkv'); "
       "print(i.file_size, i.compress_type, z.read('after.txt').decode(), end='')",
       path.string()});
  EXPECT_EQ(python.exit_code, 0) << python.output;
  EXPECT_EQ(python.output, std::to_string(big) + " 0 after the big one\n");
}

TEST(CreateZip, AMissingInputEndsTheArchiveAfterTheEntriesBeforeIt) {
  test::TempDir src;
  test::write_file(src / "a.txt", test::compressible_bytes(3 * MiB));
  test::write_file(src / "c.txt", "later");
  // b.txt is listed but never created, as if it vanished after the walk. c.txt exists, so its
  // absence from the stream shows that the work stopped rather than skipped ahead.
  const std::vector<InputEntry> inputs{{src / "a.txt", "a.txt", 3 * MiB, std::nullopt, false},
                                       {src / "b.txt", "b.txt", 9, std::nullopt, false},
                                       {src / "c.txt", "c.txt", 5, std::nullopt, false}};
  VectorWriter sink;
  JobProgress progress;
  ZipStreamSettings settings;
  settings.threads = 4;
  auto written = write_zip_stream(inputs, sink, progress, settings);
  ASSERT_FALSE(written);
  ASSERT_EQ(written.error().kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(written.error().io_error()->kind(), IoErrorKind::NotFound);
  // a.txt is complete (header, data, descriptor); nothing of b.txt or c.txt.
  auto h = test::parse_local_header(sink.bytes(), 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->name, "a.txt");
  const auto& bytes = sink.bytes();
  ASSERT_GE(bytes.size(), 16u);
  // The descriptor is 16 bytes: signature, CRC, compressed and uncompressed size, four bytes each.
  // The last four therefore hold 3 MiB, or 3,145,728.
  EXPECT_EQ(load_le32(bytes, bytes.size() - 16), 0x08074B50u) << "the stream ends with a.txt's descriptor";
  EXPECT_EQ(load_le32(bytes, bytes.size() - 4), 3 * MiB);
  EXPECT_EQ(progress.current_name(), "b.txt") << "c.txt was never opened";
}

TEST(CreateZip, CancelFromAnotherThreadStopsEveryThread) {
  test::TempDir src;
  test::write_file(src / "big.txt", test::compressible_bytes(24 * MiB));
  const std::vector<InputEntry> inputs{{src / "big.txt", "big.txt", 24 * MiB, std::nullopt, false}};
  const std::size_t before = our_thread_count();
  std::size_t during = 0;
  JobProgress progress;
  // Waits for 4 of the 24 MiB so that the engine's threads are running when they are counted. The
  // count must come before the cancel, which ends them.
  std::thread canceller([&] {
    while (progress.bytes_done() < 4 * MiB) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    during = our_thread_count();
    progress.request_cancel();
  });
  VectorWriter sink;
  ZipStreamSettings settings;
  settings.threads = 3;
  auto written = write_zip_stream(inputs, sink, progress, settings);
  canceller.join();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ArchiveError::Kind::Cancelled);
  EXPECT_LT(progress.bytes_done(), 24 * MiB);
  EXPECT_GT(during, before) << "the reader and compression threads are counted while they run";
  EXPECT_EQ(our_thread_count(), before);
}

TEST(CreateZip, ThreadStartRules) {
  test::TempDir src;
  test::write_file(src / "a.txt", "some text");
  const std::vector<InputEntry> inputs{{src / "a.txt", "a.txt", 9, std::nullopt, false}};
  struct Case {
    const char* what;
    int failing_from;  // calls from this one on fail (0: the reader)
    int failing_to;
    std::optional<ArchiveError::Kind> error;
  };
  // With four threads asked for, call 0 starts the reader and calls 1 to 4 the compression
  // threads. Failing 2 to 3 leaves threads 1 and 4, failing 1 to 3 leaves thread 4 alone, and both
  // must still give an archive. Failing from 1 on leaves none.
  const Case cases[] = {
      {"the reader cannot start", 0, 100, ArchiveError::Kind::Io},
      {"no compression thread starts", 1, 100, ArchiveError::Kind::Message},
      {"some compression threads start", 2, 3, std::nullopt},
      {"only the last one starts", 1, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    int call = 0;
    ZipStreamSettings settings;
    settings.threads = 4;
    settings.start = [&](std::function<void()> body) -> IoResult<std::thread> {
      const int n = call++;
      // Both ends of the range are included. EAGAIN is what the system reports when it cannot
      // create another thread.
      if (n >= c.failing_from && n <= c.failing_to) return io_fail(os_error(EAGAIN));
      return std::thread(std::move(body));
    };
    VectorWriter sink;
    JobProgress progress;
    auto written = write_zip_stream(inputs, sink, progress, settings);
    if (!c.error) {
      EXPECT_TRUE(written) << c.what;
      continue;
    }
    ASSERT_FALSE(written) << c.what;
    EXPECT_EQ(written.error().kind(), *c.error) << c.what;
    if (*c.error == ArchiveError::Kind::Message) {
      EXPECT_EQ(written.error().text(), "could not start compression threads");
    }
    if (*c.error == ArchiveError::Kind::Io) {
      EXPECT_EQ(written.error().io_error()->os_code(), EAGAIN);
      EXPECT_TRUE(sink.bytes().empty()) << "nothing written";
    }
  }
}

TEST(CreateZip, AFullDiskIsStorageFull) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "needs a small file system, mounted as root";
  test::TempDir dir, src;
  const auto small = dir / "small";
  test::SmallTmpfs tmpfs(small, "3m");
  ASSERT_TRUE(tmpfs.mounted());
  // The source lies outside the small file system, so the output has at most 3 MiB, and 5 MiB of
  // stored noise cannot fit. The error has to come out of create_zip_parallel itself, before the
  // file would be finished.
  test::write_file(src / "noise.jpg", test::random_bytes(5 * MiB));
  const std::vector<InputEntry> inputs{{src / "noise.jpg", "noise.jpg", 5 * MiB, std::nullopt, false}};
  JobProgress progress;
  auto made = create_zip_parallel(inputs, new_single_file(small / "a.part"), progress, 2, std::nullopt);
  ASSERT_FALSE(made);
  ASSERT_EQ(made.error().kind(), ArchiveError::Kind::Io);
  EXPECT_EQ(made.error().io_error()->kind(), IoErrorKind::StorageFull) << display_archive_error(made.error());
}

}  // namespace
}  // namespace brosk
