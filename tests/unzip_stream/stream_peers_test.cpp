// Archives written forward-only by other makers, fed as a stream: Info-ZIP writing into a pipe (data
// descriptors, stored ones too, and a ZIP64 entry read from standard input), Python's zipfile writing to
// a stream it cannot seek (descriptors with and without ZIP64), and our own ZIP writer.
#include <gtest/gtest.h>

#include "archive/zip_create.hpp"
#include "inputs/input_walk.hpp"
#include "platform/fs.hpp"
#include "stream_test_helpers.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::vector<std::uint8_t>>;

// Files that give every kind of entry: compressible text, incompressible bytes (stored by Info-ZIP),
// an empty file, a one-byte file, nested and empty folders, a non-ASCII name, and data holding the
// descriptor signature.
void write_source(const fs::path& root) {
  fs::create_directories(root / "d" / "empty folder");
  test::write_file(root / "text.txt", test::compressible_bytes(300000, 1));
  test::write_file(root / "d" / "noise.bin", test::random_bytes(200000, 2));
  auto signed_noise = test::random_bytes(70000, 3);
  for (std::size_t at : {10ul, 5000ul, 69990ul}) {
    const std::uint8_t signature[] = {0x50, 0x4b, 0x07, 0x08};
    std::copy(std::begin(signature), std::end(signature), signed_noise.begin() + static_cast<long>(at));
  }
  test::write_file(root / "d" / "signatures.bin", signed_noise);
  test::write_file(root / "d" / "empty", std::vector<std::uint8_t>{});
  test::write_file(root / "one", std::string_view("x"));
  test::write_file(root / "d" / "ünïcødé ✓.txt", std::string_view("non-ASCII name\n"));
  test::write_file(root / "big.log", test::compressible_bytes(3u << 20, 4));
}

std::uint64_t file_bytes(const Tree& tree) {
  std::uint64_t total = 0;
  for (const auto& [name, content] : tree) total += content.size();
  return total;
}

void expect_streams_to(const std::vector<std::uint8_t>& archive, const Tree& expected) {
  for (const test::ChunkPlan& plan : {test::ChunkPlan{.sizes = {1 << 20}}, test::ChunkPlan{.seed = 3, .random_max = 9000}}) {
    test::TempDir out;
    JobProgress progress;
    const auto run = test::run_stream(archive, plan, test::to_folder(out / "x"), progress);
    ASSERT_TRUE(run.result) << test::describe(run.result);
    EXPECT_EQ(*run.result, file_bytes(expected));
    EXPECT_TRUE(run.producer);
    EXPECT_EQ(test::read_tree(out / "x"), expected);
  }
}

TEST(StreamPeers, InfoZipWritingIntoAPipe) {
  BROSK_REQUIRE_TOOL("zip");
  BROSK_REQUIRE_TOOL("sh");
  test::TempDir dir;
  write_source(dir / "src");
  // Through `cat`, so that zip cannot seek back and writes every entry with a data descriptor.
  auto made = test::run_tool({"sh", "-c", "cd \"$1\" && zip -q -r - . | cat > \"$2\"", "sh", (dir / "src").string(),
                              (dir / "tree.zip").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  expect_streams_to(test::read_file(dir / "tree.zip"), test::read_tree(dir / "src"));

  // An entry read from standard input: its size unknown, so a ZIP64 record and 8-byte descriptor sizes.
  made = test::run_tool({"sh", "-c", "zip -q - - < \"$1\" | cat > \"$2\"", "sh", (dir / "src" / "big.log").string(),
                         (dir / "stdin.zip").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto stdin_zip = test::read_file(dir / "stdin.zip");
  ASSERT_GT(stdin_zip.size(), 30u);
  ASSERT_EQ(stdin_zip[6] & 0x08, 0x08);  // sizes after the data
  ASSERT_EQ(stdin_zip[30 + 1], '\x01');  // the name "-", then the ZIP64 record's identifier
  expect_streams_to(stdin_zip, {{"-", test::read_file(dir / "src" / "big.log")}});
}

// Python's zipfile on a stream without seek and tell: every entry stored or deflated with a signed data
// descriptor, ZIP64 ones with 8-byte sizes.
TEST(StreamPeers, PythonZipfileOnAnUnseekableStream) {
  BROSK_REQUIRE_TOOL("python3");
  test::TempDir dir;
  write_source(dir / "src");
  const char* script = R"(
import os, sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
src, out, method, zip64 = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
with open(out, "wb") as f, zipfile.ZipFile(Unseekable(f), "w", compression=method) as z:
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(folder, src)
        if rel != ".":
            z.writestr(zipfile.ZipInfo(rel + "/"), b"")
        for name in sorted(files):
            path = os.path.join(folder, name)
            arc = os.path.relpath(path, src)
            with open(path, "rb") as data, z.open(zipfile.ZipInfo.from_file(path, arc), "w", force_zip64=zip64) as entry:
                entry.write(data.read())
)";
  const Tree expected = test::read_tree(dir / "src");
  for (const char* method : {"0", "8"}) {
    for (const char* zip64 : {"0", "1"}) {
      SCOPED_TRACE(std::string("method ") + method + (zip64[0] == '1' ? ", ZIP64" : ""));
      const auto zip = dir / (std::string("py-") + method + zip64 + ".zip");
      auto made = test::run_tool({"python3", "-c", script, (dir / "src").string(), zip.string(), method, zip64});
      ASSERT_EQ(made.exit_code, 0) << made.output;
      const auto bytes = test::read_file(zip);
      ASSERT_EQ(bytes[6] & 0x08, 0x08);  // the first entry has a data descriptor
      expect_streams_to(bytes, expected);
    }
  }
}

// What our own writer makes (known sizes for stored entries, descriptors for compressed ones) comes back
// byte for byte, through one and several compression threads.
TEST(StreamPeers, OurOwnZipWriterRoundTrips) {
  test::TempDir dir;
  write_source(dir / "src");
  auto meta = file_metadata(dir / "src");
  ASSERT_TRUE(meta);
  std::vector<InputEntry> inputs{{dir / "src", "src", 0, meta->modified, true}};
  JobProgress walk;
  ASSERT_TRUE(walk_sorted(dir / "src", "src", inputs, walk));
  Tree expected;
  for (const auto& [name, content] : test::read_tree(dir / "src")) expected["src/" + name] = content;
  expected["src/"];
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    VectorWriter sink;
    JobProgress progress;
    ZipStreamSettings settings;
    settings.threads = threads;
    auto written = write_zip_stream(inputs, sink, progress, settings);
    ASSERT_TRUE(written) << display_archive_error(written.error());
    expect_streams_to(sink.bytes(), expected);
  }
}

}  // namespace
}  // namespace brosk
