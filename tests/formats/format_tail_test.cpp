// How extract_by_format reports: the common tail on given results (stop message, then cancel, then the
// truncation text), and the whole driver on cut, damaged and undecodable archives.
#include <gtest/gtest.h>

#include "support/stream_fixtures.hpp"
#include "progress/cancelled.hpp"
#include "format_test_helpers.hpp"
#include "locales/language.hpp"
#include "support/tar_builder.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Stands in for what a format reader returns when reading or writing fails, so the tail can be
// tested without an archive.
FormatResult io_failure(IoErrorKind kind, const char* text) {
  return std::unexpected(ArchiveError::io(IoError(kind, text)));
}

// Built once at program start in the language current then, so a test that switches the language
// has to switch it back for later comparisons to hold.
const std::string cancelled_text = display_archive_error(ArchiveError::cancelled());

// One call of the tail: the result the reader hands over, and whether a cancel was requested or a
// stop message recorded before the fold.
struct TailCase {
  const char* label;
  FormatResult result;
  bool cancel;
  bool stop;
  std::string expected;  // what the user is shown
};

TEST(FormatTail, FoldsInItsOrder) {
  // The rows pin the precedence by setting several conditions at once. An early end with a cancel
  // gives the cancelled text, so cancel is judged before truncation. A write failure with both
  // flags gives "guard stopped", so the stop message is judged before cancel. A success stays a
  // success even with both flags set.
  const std::vector<TailCase> table = {
      {"success stays", {}, true, true, "success"},
      {"damaged header after a cancel", io_failure(IoErrorKind::InvalidData, "TAR header checksum mismatch"), true,
       false, cancelled_text},
      {"early end after a cancel", io_failure(IoErrorKind::UnexpectedEof, "cut"), true, false, cancelled_text},
      {"stop message wins over cancel", io_failure(IoErrorKind::Other, "write failed"), true, true, "guard stopped"},
      {"stop message wins over Cancelled", std::unexpected(ArchiveError::cancelled()), false, true, "guard stopped"},
      {"early end is truncation", io_failure(IoErrorKind::UnexpectedEof, "cut"), false, false,
       "TAR (compressed): the archive is truncated or damaged"},
      {"other I/O errors stay", io_failure(IoErrorKind::InvalidData, "crc mismatch"), false, false,
       "I/O error: crc mismatch"},
      {"messages stay", std::unexpected(ArchiveError::message("7z: own text")), false, false, "7z: own text"},
      {"wrong password stays", std::unexpected(ArchiveError::wrong_password()), false, false,
       display_archive_error(ArchiveError::wrong_password())},
  };
  for (const TailCase& c : table) {
    // A fresh guard and progress for each row, since a recorded stop or a requested cancel would
    // otherwise carry over into the next one.
    ExtractGuard guard(std::nullopt, 1000);
    JobProgress progress;
    if (c.stop) guard.record_stop("guard stopped");
    if (c.cancel) progress.request_cancel();
    // The kind is the same for every row. It matters only to the early-end row, whose text takes
    // the label "TAR (compressed)" from it.
    const auto folded = fold_format_result(c.result, ArchiveKind::Tar, StreamKind::Gzip, guard, progress);
    EXPECT_EQ(failure_text(folded), c.expected) << c.label;
    // Checks the error's kind as well as its text, for rows whose label holds the lowercase word
    // "cancel" and that set no stop. These are the two "after a cancel" rows; a new row joins the
    // check through its label.
    if (!folded && std::string(c.label).find("cancel") != std::string::npos && !c.stop) {
      EXPECT_EQ(folded.error().kind(), ArchiveError::Kind::Cancelled) << c.label;
    }
  }
}

TEST(FormatTail, TruncationLabelPerKind) {
  struct Label {
    ArchiveKind kind;
    StreamKind stream;
    const char* english;
    const char* ukrainian;
  };
  // The stream matters to the label of a TAR: without one it is "TAR", with Zstd "TAR
  // (compressed)". The format names stay the same in both languages, and only the descriptive
  // words are translated.
  const std::vector<Label> labels = {
      {ArchiveKind::Tar, StreamKind::None, "TAR", "TAR"},
      {ArchiveKind::Tar, StreamKind::Zstd, "TAR (compressed)", "TAR (стиснений)"},
      {ArchiveKind::Compressed, StreamKind::Xz, "compressed file", "стиснений файл"},
      {ArchiveKind::SevenZip, StreamKind::None, "7z", "7z"},
      {ArchiveKind::Rar, StreamKind::None, "RAR", "RAR"},
      {ArchiveKind::Cab, StreamKind::None, "CAB", "CAB"},
      {ArchiveKind::Lzh, StreamKind::None, "LZH", "LZH"},
      {ArchiveKind::Iso, StreamKind::None, "ISO", "ISO"},
      {ArchiveKind::Arj, StreamKind::None, "ARJ", "ARJ"},
  };
  // One guard and one progress serve all rows because nothing here records a stop or requests a
  // cancel, so each fold gets as far as the truncation text.
  ExtractGuard guard(std::nullopt, 1);
  JobProgress progress;
  for (const Label& l : labels) {
    const auto folded = fold_format_result(io_failure(IoErrorKind::UnexpectedEof, "cut"), l.kind, l.stream, guard, progress);
    EXPECT_EQ(failure_text(folded), std::string(l.english) + ": the archive is truncated or damaged");
    // The language is a global setting, so it is switched only around the one fold and restored
    // before anything is checked.
    set_current_language(UiLanguage::Uk);
    const auto ukrainian =
        fold_format_result(io_failure(IoErrorKind::UnexpectedEof, "cut"), l.kind, l.stream, guard, progress);
    set_current_language(UiLanguage::En);
    // The text is read after the switch back to English and still has to be Ukrainian: the message
    // is fixed when the result is folded, not when it is shown.
    EXPECT_EQ(failure_text(ukrainian), std::string(l.ukrainian) + ": архів обрізано або пошкоджено");
  }
}

// One broken archive and the failure it must give. The bytes come from a function, so they are
// made only when the row runs, in that row's own folder. An empty expected text means that only
// the kind of error is checked.
struct Cut {
  const char* label;
  DetectedKind kind;
  std::function<std::vector<std::uint8_t>(const TempDir&)> archive;
  std::string expected;
};

// Layout in 512-byte blocks: the first header is block 0, its 3000 bytes of data take blocks 1 to
// 6, and the second header is block 7. The cuts in the driver test are computed from this, so a
// change of sizes here moves them.
std::vector<std::uint8_t> plain_tar() {
  TarBuilder b;
  b.file("first.txt", std::string(3000, 'a')).file("second.txt", "b").end();
  return b.bytes();
}

// A TAR whose data are incompressible, so that a cut compressed stream is cut inside the data.
std::vector<std::uint8_t> big_tar() {
  const auto data = random_bytes(200000, 3);
  TarBuilder b;
  b.file("big.bin", std::string(data.begin(), data.end())).file("after.txt", "after").end();
  return b.bytes();
}

// Takes the bytes by value, so the caller's copy stays whole. The size must not exceed the
// input's, because resize would then append zeros instead of cutting.
std::vector<std::uint8_t> head(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Looks the codec up by its label and runs its tool in the given folder. An unknown label is
// recorded with ADD_FAILURE because the ASSERT macros cannot be used in a function that returns a
// value.
std::vector<std::uint8_t> compressed(const TempDir& dir, const char* label, const std::vector<std::uint8_t>& bytes) {
  for (const Codec& codec : all_codecs())
    if (std::string(codec.label) == label) return compressed_bytes(codec, dir, std::string("input-") + label, bytes);
  ADD_FAILURE() << label;
  return {};
}

TEST(FormatDriver, CutDamagedAndUndecodableArchives) {
  // The two compressors the rows below call; the remaining rows build their bytes without a tool.
  for (const char* tool : {"gzip", "xz"}) BROSK_REQUIRE_TOOL(tool);
  const DetectedKind tar{ArchiveKind::Tar, StreamKind::None};
  // Plain TAR cuts keep the reader's own I/O text: 2000 lies in the first file's data, and 512 * 7
  // + 100 = 3684 is 100 bytes into the second header. Compressed TAR cuts get the truncation text,
  // even when too few bytes are left to open the decoder. The same four LZMA bytes thus give the
  // truncation text as a TAR, but the decoder's own error as a single file.
  const std::vector<Cut> table = {
      {"plain TAR cut in data", tar, [](const TempDir&) { return head(plain_tar(), 2000); },
       "I/O error: unexpected EOF during skip"},
      {"plain TAR cut in a header", tar, [](const TempDir&) { return head(plain_tar(), 512 * 7 + 100); },
       "I/O error: failed to read entire block"},
      {"plain TAR with a damaged header", tar,
       [](const TempDir&) {
         auto bytes = plain_tar();
         // Changes the first letter of the stored name from 'f' to 'g'. The sum of the header
         // bytes is then one higher than the stored checksum.
         bytes[0] ^= 1;
         return bytes;
       },
       "I/O error: TAR header checksum mismatch"},
      {"compressed TAR cut", {ArchiveKind::Tar, StreamKind::Gzip},
       [](const TempDir& d) {
         auto bytes = compressed(d, "gzip", big_tar());
         // The data hardly shrink, so the middle of the compressed stream falls inside big.bin and
         // not in the small entry or the end blocks after it.
         return head(bytes, bytes.size() / 2);
       },
       "TAR (compressed): the archive is truncated or damaged"},
      {"xz TAR cut", {ArchiveKind::Tar, StreamKind::Xz},
       [](const TempDir& d) {
         auto bytes = compressed(d, "xz", big_tar());
         return head(bytes, bytes.size() / 2);
       },
       "TAR (compressed): the archive is truncated or damaged"},
      {"compressed TAR cut inside its own header", {ArchiveKind::Tar, StreamKind::Gzip},
       [](const TempDir& d) { return head(compressed(d, "gzip", plain_tar()), 5); },
       "TAR (compressed): the archive is truncated or damaged"},
      {"raw LZMA TAR cut inside its header", {ArchiveKind::Tar, StreamKind::Lzma},
       [](const TempDir&) { return std::vector<std::uint8_t>{0x5D, 0, 0, 1}; },
       "TAR (compressed): the archive is truncated or damaged"},
      {"single file cut", {ArchiveKind::Compressed, StreamKind::Gzip},
       [](const TempDir& d) {
         auto bytes = compressed(d, "gzip", random_bytes(100000, 5));
         // A gzip trailer is 8 bytes long, so taking 100 off the end also removes compressed data,
         // not just the check values.
         return head(bytes, bytes.size() - 100);
       },
       "compressed file: the archive is truncated or damaged"},
      // A decoder that cannot be opened is reported as it is, not as a cut archive.
      {"single file whose decoder cannot open", {ArchiveKind::Compressed, StreamKind::Lzma},
       [](const TempDir&) { return std::vector<std::uint8_t>{0x5D, 0, 0, 1}; },
       "I/O error: lzma: compressed data ended before the end of the stream"},
      {"single file with a bad properties byte", {ArchiveKind::Compressed, StreamKind::Lzma},
       [](const TempDir&) { return std::vector<std::uint8_t>(20, 0xE1); }, "I/O error: invalid props byte"},
      {"single file with damaged data", {ArchiveKind::Compressed, StreamKind::Gzip},
       [](const TempDir& d) {
         auto bytes = compressed(d, "gzip", compressible_bytes(100000));
         // Starts well past the gzip header, so the decoder opens and fails only while decoding.
         // XOR with a nonzero value changes each of the 100 bytes. The loop touches index 199, so
         // the compressed input must be at least 200 bytes long.
         for (std::size_t i = 100; i < 200; ++i) bytes[i] ^= 0xA5;
         return bytes;
       },
       ""},
  };
  for (const Cut& c : table) {
    SCOPED_TRACE(c.label);
    TempDir work;
    // The kind is passed in explicitly, since several of these inputs are too short or too damaged
    // to be detected from their content.
    write_file(work / "archive", c.archive(work));
    const auto result = extract_archive(work / "archive", c.kind, work / "out");
    ASSERT_FALSE(result);
    // Which inconsistency the decoder meets first depends on the compressed bytes, so this row
    // pins the error's kind and leaves its wording open.
    if (c.expected.empty()) {
      EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Io) << failure_text(result);
      EXPECT_EQ(result.error().io_error()->kind(), IoErrorKind::InvalidData) << failure_text(result);
    } else {
      EXPECT_EQ(failure_text(result), c.expected);
    }
  }
}

TEST(FormatDriver, CancelBeforeTheFirstRead) {
  TempDir work;
  write_file(work / "a.tar", plain_tar());
  JobProgress progress;
  // Requested before the run starts, so the outcome does not depend on timing.
  progress.request_cancel();
  const auto result = extract_archive(work / "a.tar", {ArchiveKind::Tar, StreamKind::None}, work / "out", progress);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled);
}

TEST(FormatDriver, DestinationThatCannotBeMadeIsReportedAsItIs) {
  TempDir work;
  write_file(work / "a.tar", plain_tar());
  write_file(work / "file", "x");
  JobProgress progress;
  // Even with a cancel requested: the tail, which would say Cancelled, does not run.
  progress.request_cancel();
  // "file" is a plain file, so no folder can be made below it and the run fails before the archive
  // is read.
  const auto result = extract_archive(work / "a.tar", {ArchiveKind::Tar, StreamKind::None}, work / "file" / "out", progress);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Io) << failure_text(result);
  // A started run sets this to the archive's size, so 0 shows that the destination is made before
  // progress begins.
  EXPECT_EQ(progress.bytes_expected(), 0u);  // nothing was started
}

TEST(FormatDriver, DestinationIsMadeWithItsParents) {
  TempDir work;
  write_file(work / "a.tar", plain_tar());
  const auto result = extract_archive(work / "a.tar", {ArchiveKind::Tar, StreamKind::None}, work / "x" / "y" / "out");
  ASSERT_TRUE(result) << failure_text(result);
  // second.txt is the archive's last entry, so its content also shows that the run went through to
  // the end.
  EXPECT_EQ(read_file(work / "x" / "y" / "out" / "second.txt"), std::vector<std::uint8_t>{'b'});
}

// Every kind reaches its own branch: an archive made by the format's own tool extracts through the
// driver (the 7z one with its password handed on), and bytes that are no archive get the branch's label.
TEST(FormatDriver, EveryKindReachesItsBranch) {
  // An archive made by an outside tool, with the password its command used. Where there is one, it
  // must match the command, as the driver gets it from here.
  struct Made {
    const char* label;
    const char* tool;
    std::string archive;
    std::vector<std::string> command;  // run in the folder that holds hello.txt
    std::optional<std::string> password;
  };
  const std::vector<Made> table = {
      {"7z", "7zz", "a.7z", {"7zz", "a", "-bd", "-pSecret", "a.7z", "hello.txt"}, "Secret"},
      {"ARJ", "arj", "a.arj", {"arj", "a", "a.arj", "hello.txt"}, std::nullopt},
      {"CAB", "gcab", "a.cab", {"gcab", "-c", "a.cab", "hello.txt"}, std::nullopt},
      {"LZH", "lha", "a.lzh", {"lha", "a", "a.lzh", "hello.txt"}, std::nullopt},
  };
  for (const Made& m : table) {
    SCOPED_TRACE(m.label);
    BROSK_REQUIRE_TOOL(m.tool);
    TempDir work;
    write_file(work / "hello.txt", "hello from the driver\n");
    // Runs inside the work folder because the commands name their files without a path; the stored
    // name is then plain "hello.txt".
    const auto made = run_tool(m.command, work.path());
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const DetectedKind kind = kind_of_path(work / m.archive);
    ASSERT_NE(kind.archive, ArchiveKind::Unknown);
    JobProgress progress;
    // The first nullopt is the selection, meaning everything; the password comes after it.
    const auto result = extract_archive(work / m.archive, kind, work / "out", progress, std::nullopt, m.password);
    ASSERT_TRUE(result) << failure_text(result);
    EXPECT_EQ(read_file(work / "out" / "hello.txt"), read_file(work / "hello.txt"));
  }

  // Asked for only here, so the archives made above are checked even without the corpus.
  BROSK_REQUIRE_CORPUS();
  TempDir out;
  const auto rar = extract_archive(corpus_dir() / "rar-test-files" / "testfile.rar5.rar",
                                   {ArchiveKind::Rar, StreamKind::None}, out.path());
  ASSERT_TRUE(rar) << failure_text(rar);
  EXPECT_FALSE(read_tree(out.path(), false).empty());

  TempDir work;
  // Carries no format's signature. It is also shorter than the 32768 bytes that precede the first
  // volume descriptor of an ISO image.
  write_file(work / "a.bin", std::string(4096, 'x'));
  for (const auto& [kind, label] : std::vector<std::pair<ArchiveKind, std::string>>{{ArchiveKind::SevenZip, "7z: "},
                                                                                      {ArchiveKind::Rar, "RAR: "},
                                                                                      {ArchiveKind::Cab, "CAB: "},
                                                                                      {ArchiveKind::Lzh, "LZH: "},
                                                                                      {ArchiveKind::Arj, "ARJ: "},
                                                                                      {ArchiveKind::Iso, "ISO: "}}) {
    // A test run, so no failure can come from the destination. Only the start of the message is
    // compared: the label shows which branch answered, while the rest is that reader's own
    // wording.
    const auto result = extract_archive(work / "a.bin", {kind, StreamKind::None}, std::nullopt);
    EXPECT_TRUE(failure_text(result).starts_with(label)) << failure_text(result);
  }
}

}  // namespace
}  // namespace brosk::test
