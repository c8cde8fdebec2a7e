// The ZIP and zipx files of the shared corpus: readable ones give what bsdtar extracts, encrypted ones
// open with their passwords, damaged ones fail with a clear error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "support/test_support.hpp"
#include "zip_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

fs::path corpus() { return corpus_dir() / "libarchive"; }

std::vector<fs::path> corpus_zips() {
  std::vector<fs::path> out;
  if (!fs::is_directory(corpus())) return out;
  for (const auto& item : fs::directory_iterator(corpus())) {
    auto ext = item.path().extension();
    if (ext == ".zip" || ext == ".zipx") out.push_back(item.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Files whose passwords are known.
const std::map<std::string, std::string>& passwords() {
  static const std::map<std::string, std::string> known{
      {"test_read_format_zip_traditional_encryption_data.zip", "12345678"},
      {"test_read_format_zip_winzip_aes128.zip", "password"},
      {"test_read_format_zip_winzip_aes256.zip", "password"},
      {"test_read_format_zip_winzip_aes256_stored.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large_bzip2.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large_lzma.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large_xz.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large_zstd.zip", "password"},
      {"test_read_format_zip_winzip_aes256_large_ppmd.zip", "password"},
      {"test_read_format_zip_ppmd8_aes256_streaming.zipx", "password"},
      {"test_encrypted.zip", "password"},
      {"test_option_passphrase.zip", "pass1"},
  };
  return known;
}

// Files that do not open: no end record (streaming-only or fuzzed files), or an encrypted directory.
const std::vector<std::string> unopenable{
    "test_read_format_zip_bz2_hang.zip",       "test_read_format_zip_extra_padding.zip",
    "test_read_format_zip_lzma_alone_leak.zipx", "test_read_format_zip_malformed1.zip",
    "test_read_format_zip_ppmd8_crash_1.zipx", "test_read_format_zip_ppmd8_crash_2.zipx",
    "test_read_format_zip_zipx_lzma_oom.zipx", "test_read_format_zip_encryption_header.zip",
};

// Entries that must fail, by file and entry name, with the error kind expected.
struct EntryFailure {
  const char* file;
  const char* entry;
  ZipError::Kind kind;
  IoErrorKind io_kind = IoErrorKind::Other;  // for Kind::Io
};
const std::vector<EntryFailure> entry_failures{
    {"test_read_format_zip.zip", "file2", ZipError::Kind::Io, IoErrorKind::InvalidData},  // CRC differs
    {"test_read_format_zip_size_exceeds_declared_deflate.zip", "first", ZipError::Kind::Io, IoErrorKind::InvalidData},
    {"test_read_format_zip_size_exceeds_declared_stored.zip", "first", ZipError::Kind::Io, IoErrorKind::InvalidData},
    {"test_read_data_into_fd_size_exceeds_declared_deflate.zip", "first", ZipError::Kind::Io, IoErrorKind::InvalidData},
    {"test_read_data_into_fd_size_exceeds_declared_stored.zip", "first", ZipError::Kind::Io, IoErrorKind::InvalidData},
    {"test_read_format_zip_uncompressed_size_off_by_4gib.zip", "hello.txt", ZipError::Kind::Io, IoErrorKind::InvalidData},
    {"test_read_format_zip_symlink_unsupported_compression.zip", "bad_symlink", ZipError::Kind::UnsupportedMethod},
    {"test_read_format_zip_encryption_data.zip", "bar.txt", ZipError::Kind::UnsupportedArchive},
    {"test_read_format_zip_encryption_data.zip", "foo.txt", ZipError::Kind::UnsupportedArchive},
    {"test_read_format_zip_encryption_partially.zip", "foo.txt", ZipError::Kind::UnsupportedArchive},
    // Its password is not "password" (7zz refuses that too); the check against it must say so.
    {"test_read_format_zip_ppmd8_aes256_streaming.zipx", "encrypted_file.txt", ZipError::Kind::InvalidPassword},
};

const EntryFailure* expected_failure(const std::string& file, const std::string& entry) {
  for (const auto& f : entry_failures)
    if (file == f.file && entry == f.entry) return &f;
  return nullptr;
}

// Methods the reader does not decode (shrink, reduce, implode): their entries fail with
// UnsupportedMethod naming the method, and nothing else of the file is compared.
const std::vector<std::uint16_t> undecoded_methods{1, 2, 3, 4, 5, 6};

bool is_undecoded(std::uint16_t method) {
  return std::find(undecoded_methods.begin(), undecoded_methods.end(), method) != undecoded_methods.end();
}

// bsdtar fails on the AES-256 files whose method is not deflate (bzip2, LZMA, xz); AesLargeVariantsAgree
// checks their entries against the same files deflated. It also refuses the unsafe names of the path
// probes, so it extracts less than the archive holds.
bool bsdtar_fails(const std::string& file) {
  return file.starts_with("test_read_format_zip_winzip_aes256_large_") || file == "test_insecure_paths.zip";
}

// MS-DOS writers mark folders by attribute only; bsdtar makes folders of them.
bool is_folder_entry(const ZipEntry& e) { return is_directory(e) || (e.external_attributes & 0x10) != 0; }

bool uses_deflate64(const ZipArchive& archive) {
  return std::any_of(archive.entries().begin(), archive.entries().end(),
                     [](const ZipEntry& e) { return e.real_method() == zip_method_deflate64; });
}

// The peer whose extraction the contents are compared with: bsdtar, else unar for Deflate64 (which
// bsdtar lacks) and 7zz for the file whose damaged local extra field bsdtar refuses (the reader reads
// the central directory's fields only, and the data are intact).
std::vector<std::string> oracle_command(const std::string& file, const ZipArchive& archive,
                                        const std::optional<std::string>& password, const fs::path& path,
                                        const fs::path& out) {
  if (uses_deflate64(archive)) {
    std::vector<std::string> argv{"unar", "-q", "-o", out.string()};
    if (password) argv.insert(argv.end(), {"-p", *password});
    argv.push_back(path.string());
    return argv;
  }
  if (file == "test_t_bad.zip") return {"7zz", "x", "-y", "-o" + out.string(), path.string()};
  std::vector<std::string> argv{"bsdtar"};
  if (password) argv.insert(argv.end(), {"--passphrase", *password});
  argv.insert(argv.end(), {"-xf", path.string(), "-C", out.string()});
  return argv;
}

bool is_symlink_entry(const ZipEntry& e) {
  return (e.version_made_by >> 8) == 3 && S_ISLNK(e.external_attributes >> 16);
}

std::vector<std::vector<std::uint8_t>> extracted_files(const fs::path& dir) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& item : fs::recursive_directory_iterator(dir))
    if (item.is_regular_file() && !item.is_symlink()) out.push_back(read_file(item.path()));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ZipCorpus, EveryFileOpensDecodesOrFailsClearly) {
  BROSK_REQUIRE_CORPUS();
  auto files = corpus_zips();
  ASSERT_FALSE(files.empty()) << "no ZIP files in " << corpus();
  BROSK_REQUIRE_TOOL("bsdtar");
  BROSK_REQUIRE_TOOL("unar");
  BROSK_REQUIRE_TOOL("7zz");
  std::size_t compared = 0;
  for (const fs::path& path : files) {
    std::string file = path.filename().string();
    SCOPED_TRACE(file);
    auto z = open_zip_file(path);
    bool must_fail = std::find(unopenable.begin(), unopenable.end(), file) != unopenable.end();
    if (must_fail) {
      ASSERT_FALSE(z);
      // Its directory is whole but encrypted: a feature not supported, not a broken archive.
      const bool encrypted_directory = file == "test_read_format_zip_encryption_header.zip";
      EXPECT_EQ(z.error().kind(),
                encrypted_directory ? ZipError::Kind::UnsupportedArchive : ZipError::Kind::InvalidArchive);
      EXPECT_FALSE(z.error().message().empty());
      continue;
    }
    ASSERT_TRUE(z) << z.error().message();
    auto pw = passwords().find(file);
    std::optional<std::string> password;
    if (pw != passwords().end()) password = pw->second;

    std::vector<std::vector<std::uint8_t>> ours;
    bool all_decoded = true;
    for (std::size_t i = 0; i < z->archive->entries().size(); ++i) {
      const ZipEntry& e = z->archive->entries()[i];
      std::string name = entry_name(e);
      auto data = decode_entry(*z->archive, i, password);
      const EntryFailure* fail = expected_failure(file, name);
      if (is_undecoded(e.real_method())) {
        ASSERT_FALSE(data) << name;
        EXPECT_EQ(data.error().kind(), ZipError::Kind::UnsupportedMethod) << name;
        EXPECT_EQ(data.error().method(), e.real_method()) << name;
        all_decoded = false;
        continue;
      }
      if (fail) {
        ASSERT_FALSE(data) << name << " decoded";
        EXPECT_EQ(data.error().kind(), fail->kind) << name << ": " << data.error().message();
        if (fail->kind == ZipError::Kind::Io) {
          EXPECT_EQ(data.error().io_error()->kind(), fail->io_kind) << name;
        }
        all_decoded = false;
        continue;
      }
      ASSERT_TRUE(data) << name << ": " << data.error().message();
      if (!is_folder_entry(e) && !is_symlink_entry(e)) ours.push_back(*data);
    }
    if (!all_decoded || bsdtar_fails(file)) continue;
    // Every entry decoded: the contents must be those a peer extracts.
    TempDir out;
    auto run = run_tool(oracle_command(file, *z->archive, password, path, out.path()));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, extracted_files(out.path()));
    ++compared;
  }
  EXPECT_GT(compared, 40u);
}

std::map<std::string, std::vector<std::uint8_t>> decode_by_name(const std::string& file) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  auto z = open_zip_file(corpus() / file);
  EXPECT_TRUE(z) << file;
  if (!z) return out;
  for (std::size_t i = 0; i < z->archive->entries().size(); ++i) {
    auto data = decode_entry(*z->archive, i, "password");
    EXPECT_TRUE(data) << file << ": " << data.error().message();
    if (data) out[entry_name(z->archive->entries()[i])] = *data;
  }
  return out;
}

// The same four files under AES-256 with each method: one decoding for all.
TEST(ZipCorpus, AesLargeVariantsAgree) {
  BROSK_REQUIRE_CORPUS();
  auto reference = decode_by_name("test_read_format_zip_winzip_aes256_large.zip");
  ASSERT_EQ(reference.size(), 4u);
  for (const char* method : {"bzip2", "lzma", "xz", "zstd", "ppmd"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(decode_by_name(std::string("test_read_format_zip_winzip_aes256_large_") + method + ".zip"), reference);
  }
}

TEST(ZipCorpus, EncryptedFilesRejectWrongAndMissingPasswords) {
  BROSK_REQUIRE_CORPUS();
  for (const auto& [file, password] : passwords()) {
    SCOPED_TRACE(file);
    auto z = open_zip_file(corpus() / file);
    ASSERT_TRUE(z) << z.error().message();
    for (std::size_t i = 0; i < z->archive->entries().size(); ++i) {
      const ZipEntry& e = z->archive->entries()[i];
      if (!e.encrypted() || is_undecoded(e.real_method())) continue;
      auto none = decode_entry(*z->archive, i);
      ASSERT_FALSE(none);
      EXPECT_TRUE(none.error().is_password_required()) << none.error().message();
      auto wrong = decode_entry(*z->archive, i, password + "x");
      ASSERT_FALSE(wrong);
      EXPECT_EQ(wrong.error().kind(), ZipError::Kind::InvalidPassword) << wrong.error().message();
    }
  }
}

}  // namespace
}  // namespace brosk::test
