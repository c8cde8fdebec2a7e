// Every method and encryption the reader knows, on archives written by real tools (or by libzstd for
// the zstd method): each entry must decode to the bytes of its source file.
#include <gtest/gtest.h>
#include <zstd.h>

#include <map>

#include "support/test_support.hpp"
#include "zip_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Source files: compressible text, incompressible bytes, a block repeated at distances past 32 KiB (so
// Deflate64 uses its long distances), an empty file, and a file in a folder.
std::map<std::string, std::vector<std::uint8_t>> make_sources(const fs::path& dir) {
  // The map keeps names in sorted order, so tools get the files as empty.txt, random.bin,
  // repeat.bin, sub/small.txt, text.txt. Each key is both the path below the source folder and the
  // entry name expected in the archive.
  std::map<std::string, std::vector<std::uint8_t>> files;
  files["text.txt"] = compressible_bytes(400000, 3);
  files["random.bin"] = random_bytes(150000, 4);
  // The copies lie 40000 bytes apart. That is beyond Deflate's 32768-byte window but inside
  // Deflate64's 65536, so a shorter or longer block could lose the difference the method checks
  // rely on.
  auto block = random_bytes(40000, 5);
  std::vector<std::uint8_t> repeated;
  for (int i = 0; i < 5; ++i) repeated.insert(repeated.end(), block.begin(), block.end());
  files["repeat.bin"] = repeated;
  files["empty.txt"] = {};
  files["sub/small.txt"] = {'h', 'e', 'l', 'l', 'o', '\n'};
  for (const auto& [name, data] : files) write_file(dir / name, data);
  return files;
}

// The names are relative to the source folder, so a tool must run with that folder as its working
// directory for the stored names to equal the map keys.
std::vector<std::string> source_args(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  std::vector<std::string> names;
  for (const auto& [name, data] : files) names.push_back(name);
  return names;
}

// Decodes every file entry and compares it with its source; returns the methods seen per name.
std::map<std::string, std::uint16_t> expect_same(const fs::path& zip,
                                                 const std::map<std::string, std::vector<std::uint8_t>>& files,
                                                 std::optional<std::string> password = std::nullopt) {
  // The function returns a value, so GoogleTest's ASSERT macros can't be used here. Each EXPECT
  // whose failure would make the next step invalid is followed by its own return or continue.
  std::map<std::string, std::uint16_t> methods;
  auto z = open_zip_file(zip);
  EXPECT_TRUE(z) << (z ? "" : z.error().message());
  if (!z) return methods;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < z->archive->entries().size(); ++i) {
    const ZipEntry& e = z->archive->entries()[i];
    if (is_directory(e)) continue;
    std::string name = entry_name(e);
    auto want = files.find(name);
    EXPECT_NE(want, files.end()) << name;
    if (want == files.end()) continue;
    auto got = decode_entry(*z->archive, i, password);
    EXPECT_TRUE(got) << zip.filename() << " " << name << ": " << (got ? "" : got.error().message());
    if (!got) continue;
    EXPECT_EQ(*got, want->second) << zip.filename() << " " << name;
    // For an AES entry the method field holds the AES marker, so the compression underneath is
    // taken from real_method().
    methods[name] = e.real_method();
    ++matched;
  }
  // The loop sees just what the archive holds, so a source missing from it would go unnoticed
  // without this count. With the five sources, matched must be 5; a name stored twice would give 6
  // and fail too.
  EXPECT_EQ(matched, files.size()) << zip.filename();
  return methods;
}

// Each pass has 7zz pack the same sources with one method, decodes the archive, and then checks
// which method two of the entries really used. Without that last check, a tool falling back to
// another method would leave the intended decoder untested.
TEST(ZipMethods, SevenZipMethodsDecodeByteIdentical) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  auto files = make_sources(dir / "src");
  struct Case {
    const char* option;
    std::uint16_t method;
    std::uint16_t repeat_method;  // deflate cannot reach 40 KiB back, so it stores that file
  };
  // The columns are the 7zz option, the method number expected for text.txt, and the one for
  // repeat.bin. Deflate is the one row where the two differ: 8 for the text, 0 for the repeated
  // block.
  for (Case c : {Case{"Copy", 0, 0}, Case{"Deflate", 8, 0}, Case{"Deflate64", 9, 9}, Case{"BZip2", 12, 12},
                 Case{"LZMA", 14, 14}, Case{"XZ", 95, 95}, Case{"PPMd", 98, 98}}) {
    SCOPED_TRACE(c.option);
    fs::path zip = dir / (std::string(c.option) + ".zip");
    std::vector<std::string> argv{"7zz", "a", "-tzip", std::string("-mm=") + c.option, zip.string()};
    for (auto& n : source_args(files)) argv.push_back(n);
    auto run = run_tool(argv, dir / "src");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    auto methods = expect_same(zip, files);
    // operator[] yields 0 for an absent name, which would equal the Copy row's method. Such an
    // absence has already been reported by the checks in expect_same.
    EXPECT_EQ(methods["text.txt"], c.method);
    EXPECT_EQ(methods["repeat.bin"], c.repeat_method);
  }
}

TEST(ZipMethods, PythonZipfileMethodsSeekableAndStreamed) {
  BROSK_REQUIRE_TOOL("python3");
  TempDir dir;
  auto files = make_sources(dir / "src");
  // The streamed archives are written to a pipe-like object, so every entry gets a data descriptor.
  const char* script = R"(
import io, os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
for name, method in [('stored', zipfile.ZIP_STORED), ('deflate', zipfile.ZIP_DEFLATED),
                     ('bzip2', zipfile.ZIP_BZIP2), ('lzma', zipfile.ZIP_LZMA)]:
    for streamed in (False, True):
        path = os.path.join(out, name + ('-streamed' if streamed else '') + '.zip')
        with open(path, 'wb') as raw:
            target = Unseekable(raw) if streamed else raw
            with zipfile.ZipFile(target, 'w', method) as z:
                for root, dirs, fs in os.walk(src):
                    for f in sorted(fs):
                        full = os.path.join(root, f)
                        z.write(full, os.path.relpath(full, src))
)";
  // The script takes the source folder and the output folder as its two arguments. Its wrapper
  // class offers no position, so zipfile can't go back to fill in the header and has to put the
  // CRC and sizes after the data.
  write_file(dir / "make.py", script);
  auto run = run_tool({"python3", (dir / "make.py").string(), (dir / "src").string(), dir.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // These names and the suffixes below must match the ones the script builds, since the archive
  // paths are put together from them: "lzma" with "-streamed" gives lzma-streamed.zip.
  for (auto [name, method] : std::map<std::string, std::uint16_t>{{"stored", 0}, {"deflate", 8}, {"bzip2", 12}, {"lzma", 14}}) {
    for (std::string suffix : {"", "-streamed"}) {
      SCOPED_TRACE(name + suffix);
      fs::path zip = dir / (name + suffix + ".zip");
      auto methods = expect_same(zip, files);
      EXPECT_EQ(methods["text.txt"], method);
      // Decoding alone would pass if zipfile had seeked back after all, so the streamed archives
      // must also show the descriptor flag on every entry.
      if (!suffix.empty()) {
        auto z = open_zip_file(zip);
        ASSERT_TRUE(z);
        for (const ZipEntry& e : z->archive->entries()) EXPECT_TRUE(e.has_data_descriptor()) << entry_name(e);
      }
    }
  }
}

// The archive is built in memory with four entries in a fixed order: text, random data, two joined
// frames, and a truncated frame. The decoding loop addresses them by index, so a new entry has to
// go at the end or the indices must follow.
TEST(ZipMethods, ZstdEntryFromLibzstd) {
  TempDir dir;
  std::vector<ZipTestEntry> entries;
  auto text = compressible_bytes(300000, 8);
  auto data = random_bytes(70000, 9);
  for (const auto& [name, plain] : {std::pair{std::string("text.txt"), text}, std::pair{std::string("data.bin"), data}}) {
    // ZSTD_compressBound gives the worst-case output size, so compression can't fail for lack of
    // room, even on the random bytes that don't shrink. The buffer is cut to the real length
    // afterwards.
    std::vector<std::uint8_t> packed(ZSTD_compressBound(plain.size()));
    std::size_t n = ZSTD_compress(packed.data(), packed.size(), plain.data(), plain.size(), 3);
    // ZSTD_compress returns either a length or an error code in the same size_t, so it has to be
    // tested before it is used as a length.
    ASSERT_FALSE(ZSTD_isError(n));
    packed.resize(n);
    ZipTestEntry e;
    e.name = name;
    e.method = zip_method_zstd;
    e.crc32 = crc32_of(plain);
    e.uncompressed_size = plain.size();
    e.data = packed;
    entries.push_back(e);
  }
  // Two frames one after the other form one entry too.
  std::vector<std::uint8_t> two;
  for (int i = 0; i < 2; ++i) {
    std::vector<std::uint8_t> frame(ZSTD_compressBound(data.size()));
    std::size_t n = ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 1);
    ASSERT_FALSE(ZSTD_isError(n));
    // Only the first n bytes belong to the frame; the rest of the worst-case buffer would be junk
    // between the two frames.
    two.insert(two.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // The size and CRC-32 describe the joined output of both frames, 140000 bytes. A decoder that
  // stopped after the first frame would deliver 70000.
  std::vector<std::uint8_t> twice = data;
  twice.insert(twice.end(), data.begin(), data.end());
  ZipTestEntry e2;
  e2.name = "twice.bin";
  e2.method = zip_method_zstd;
  e2.crc32 = crc32_of(twice);
  e2.uncompressed_size = twice.size();
  e2.data = two;
  entries.push_back(e2);
  // A frame cut short must fail, not end quietly.
  ZipTestEntry cut = entries[0];
  // The copy keeps the CRC-32 and uncompressed size of the full text, while its data ends halfway
  // through the frame.
  cut.name = "cut.txt";
  cut.data.resize(cut.data.size() / 2);
  entries.push_back(cut);
  write_file(dir / "zstd.zip", build_zip(entries));

  auto z = open_zip_file(dir / "zstd.zip");
  ASSERT_TRUE(z) << z.error().message();
  // The order follows the pushes above; index 3, the truncated entry, is left out and tested
  // separately.
  std::vector<std::vector<std::uint8_t>> want{text, data, twice};
  for (std::size_t i = 0; i < 3; ++i) {
    auto got = decode_entry(*z->archive, i);
    ASSERT_TRUE(got) << i << ": " << got.error().message();
    EXPECT_EQ(*got, want[i]);
  }
  auto bad = decode_entry(*z->archive, 3);
  ASSERT_FALSE(bad);
  // The kind is asserted first because io_error() is dereferenced on the next line.
  ASSERT_EQ(bad.error().kind(), ZipError::Kind::Io);
  EXPECT_EQ(bad.error().io_error()->kind(), IoErrorKind::InvalidData);
}

// Decodes each encrypted entry twice, with no password and with a wrong one. The first must ask
// for a password, the second must fail in one of two accepted ways. A failed ASSERT ends this
// helper but not the calling test.
void expect_wrong_password_rejected(const fs::path& zip, const std::string& wrong) {
  auto z = open_zip_file(zip);
  ASSERT_TRUE(z);
  for (std::size_t i = 0; i < z->archive->entries().size(); ++i) {
    if (!z->archive->entries()[i].encrypted()) continue;
    auto none = decode_entry(*z->archive, i);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().is_password_required()) << none.error().message();
    auto got = decode_entry(*z->archive, i, wrong);
    // An empty entry has nothing to check beyond ZipCrypto's one check byte, so the one wrong password in
    // 256 that passes it decodes the entry's true, empty contents.
    const ZipEntry& entry = z->archive->entries()[i];
    // AES entries get no such exception: even with no data they carry a two-byte verification
    // value and an authentication code keyed from the password.
    if (got && got->empty() && entry.uncompressed_size == 0 && !entry.aes) continue;
    ASSERT_FALSE(got) << "a wrong password decoded " << entry_name(entry);
    // The quick check catches most wrong passwords; the few it lets through fail the final check.
    bool invalid_password = got.error().kind() == ZipError::Kind::InvalidPassword;
    // The && order matters: io_error() is dereferenced only once the kind is known to be Io.
    bool invalid_data = got.error().kind() == ZipError::Kind::Io &&
                        got.error().io_error()->kind() == IoErrorKind::InvalidData;
    EXPECT_TRUE(invalid_password || invalid_data) << got.error().message();
  }
}

// Two independent tools encrypt the same sources, so both ways of choosing the ZipCrypto check
// byte can be exercised: from the time when a descriptor follows, otherwise from the CRC-32.
TEST(ZipMethods, ZipCryptoFromInfoZipAndSevenZip) {
  BROSK_REQUIRE_TOOL("zip");
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  auto files = make_sources(dir / "src");
  std::vector<std::string> izip{"zip", "-q", "-P", "s3cret", (dir / "infozip.zip").string()};
  std::vector<std::string> sz{"7zz", "a", "-tzip", "-ps3cret", "-mem=ZipCrypto", (dir / "7z.zip").string()};
  for (auto& n : source_args(files)) {
    izip.push_back(n);
    sz.push_back(n);
  }
  ASSERT_EQ(run_tool(izip, dir / "src").exit_code, 0);
  ASSERT_EQ(run_tool(sz, dir / "src").exit_code, 0);
  {
    // Info-ZIP writes data descriptors here, so its check byte comes from the time.
    auto z = open_zip_file(dir / "infozip.zip");
    ASSERT_TRUE(z);
    // This pins the precondition. If the tool stopped writing descriptors, the time-based check
    // byte would silently go untested.
    EXPECT_TRUE(z->archive->entries()[0].has_data_descriptor());
  }
  for (const char* name : {"infozip.zip", "7z.zip"}) {
    SCOPED_TRACE(name);
    expect_same(dir / name, files, "s3cret");
    // The wrong password differs from the right one in the case of one letter.
    expect_wrong_password_rejected(dir / name, "S3cret");
  }
}

// The first three rows vary the key length with Deflate fixed; the last two keep AES-256 and vary
// the compression, showing that decryption feeds other decoders as well.
TEST(ZipMethods, WinZipAesAllStrengths) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  auto files = make_sources(dir / "src");
  struct Case {
    const char* em;
    const char* mm;
    std::uint8_t strength;
  };
  for (Case c : {Case{"AES128", "Deflate", 1}, Case{"AES192", "Deflate", 2}, Case{"AES256", "Deflate", 3},
                 Case{"AES256", "BZip2", 3}, Case{"AES256", "LZMA", 3}}) {
    std::string label = std::string(c.em) + "-" + c.mm;
    SCOPED_TRACE(label);
    fs::path zip = dir / (label + ".zip");
    // The password contains a space and is passed as part of a single argument. The wrong one
    // tried below is the same text without the space.
    std::vector<std::string> argv{"7zz", "a", "-tzip", "-ppass word", std::string("-mem=") + c.em,
                                  std::string("-mm=") + c.mm, zip.string()};
    for (auto& n : source_args(files)) argv.push_back(n);
    ASSERT_EQ(run_tool(argv, dir / "src").exit_code, 0);
    expect_same(zip, files, "pass word");
    expect_wrong_password_rejected(zip, "password");
    auto z = open_zip_file(zip);
    ASSERT_TRUE(z);
    for (const ZipEntry& e : z->archive->entries()) {
      if (!e.encrypted()) continue;
      // Stops before the optional is dereferenced if an encrypted entry carries no AES
      // information.
      ASSERT_TRUE(e.aes);
      EXPECT_EQ(e.aes->strength, c.strength);
      // The method field shows the AES marker whatever the compression, which is why expect_same
      // reads real_method() instead.
      EXPECT_EQ(e.method, zip_method_aes);
    }
  }
}

// Starts from one genuine archive and edits copies of it byte by byte, so each failure can be
// traced to a single changed field. The AES extra version decides which checks apply: 2 relies on
// the authentication code alone, 1 adds the CRC-32.
TEST(ZipMethods, WinZipAesAuthenticationCodeAndAe1Crc) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  auto text = compressible_bytes(100000, 12);
  write_file(dir / "src" / "t.txt", text);
  ASSERT_EQ(run_tool({"7zz", "a", "-tzip", "-pkey", "-mem=AES256", (dir / "a.zip").string(), "t.txt"}, dir / "src").exit_code, 0);
  auto original = read_file(dir / "a.zip");
  std::uint64_t data_at = 0, size = 0;
  {
    auto z = open_zip_file(dir / "a.zip");
    ASSERT_TRUE(z);
    // The steps below assume an AE-2 archive; with version 1 already in place, the later
    // conversion would prove nothing.
    ASSERT_EQ(z->archive->entries()[0].aes->vendor_version, 2);
    // The entry's data begins here with 16 bytes of salt and 2 of verification value, then the
    // ciphertext, then 10 bytes of authentication code. The compressed size covers all four parts.
    data_at = *z->archive->data_offset(0);
    size = z->archive->entries()[0].compressed_size;
  }
  auto decode_patched = [&](std::vector<std::uint8_t> bytes) {
    write_file(dir / "p.zip", bytes);
    auto z = open_zip_file(dir / "p.zip");
    EXPECT_TRUE(z);
    return decode_entry(*z->archive, 0, "key");
  };
  auto is_invalid_data = [](const ZipResult<std::vector<std::uint8_t>>& r) {
    return !r && r.error().kind() == ZipError::Kind::Io && r.error().io_error()->kind() == IoErrorKind::InvalidData;
  };
  // A flipped bit in the ciphertext, or in the stored code, fails the AE-2 authentication.
  auto tampered = original;
  // Skipping the salt and verification value hits ciphertext byte 100. The password check still
  // passes, so the error has to come from the authentication code.
  tampered[data_at + 16 + 2 + 100] ^= 0x01;
  EXPECT_TRUE(is_invalid_data(decode_patched(tampered)));
  tampered = original;
  // The last byte of the compressed size is the last byte of the stored code. The copy was reset
  // first, so this is again the one bit that differs.
  tampered[data_at + size - 1] ^= 0x80;
  EXPECT_TRUE(is_invalid_data(decode_patched(tampered)));

  // Turned into AE-1 (the code covers only the ciphertext): the CRC-32 is now checked as well.
  auto ae1 = original;
  std::uint32_t crc = crc32_of(text);
  std::size_t patched = 0;
  // Finds the AES extra fields by their bytes: id 0x9901 and length 7 in little-endian order, then
  // 'A' 'E' at offset 6. The version sits at offset 4. The 11 in the bound is the 4-byte field
  // header plus 7 bytes of body.
  for (std::size_t p = 0; p + 11 <= ae1.size(); ++p) {
    if (ae1[p] == 0x01 && ae1[p + 1] == 0x99 && ae1[p + 2] == 7 && ae1[p + 6] == 'A' && ae1[p + 7] == 'E') {
      ae1[p + 4] = 1;
      ++patched;
    }
  }
  // One field belongs to the local header and one to the central directory. Another count would
  // mean a missed field or a chance match elsewhere, and the patch would then be wrong.
  ASSERT_EQ(patched, 2u);
  auto with_crc = [&](std::vector<std::uint8_t> bytes, std::uint32_t value) {
    // CRC fields: local header at 14, central header at 16 (the only entry).
    std::size_t cd = 0;
    // Searches backwards from the 22-byte end record, so the central header is met before any
    // look-alike bytes in the ciphertext. The condition tests p before decrementing it, so the
    // loop visits index 0 and stops without wrapping.
    for (std::size_t p = bytes.size() - 22; p-- > 0;)
      if (bytes[p] == 0x50 && bytes[p + 1] == 0x4b && bytes[p + 2] == 1 && bytes[p + 3] == 2) {
        cd = p;
        break;
      }
    // Both copies of the CRC-32 are set, lowest byte first. The local header starts at offset 0,
    // so its field is at 14.
    for (std::size_t at : {std::size_t{14}, cd + 16})
      for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    return bytes;
  };
  auto good = decode_patched(with_crc(ae1, crc));
  ASSERT_TRUE(good) << good.error().message();
  EXPECT_EQ(*good, text);
  // Ciphertext and code are intact here and one CRC bit is wrong, so the failure can come only
  // from the additional AE-1 check.
  EXPECT_TRUE(is_invalid_data(decode_patched(with_crc(ae1, crc ^ 1))));
  // AE-2 ignores the CRC field.
  EXPECT_TRUE(decode_patched(with_crc(original, crc ^ 1)));
}

}  // namespace
}  // namespace brosk::test
