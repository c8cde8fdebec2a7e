/*
 * Checks the AES encryption of ZIP entries from three sides: against itself with the data cut
 * differently, against Python and OpenSSL, and through other archive programs. Most tests derive a
 * writer from a password and salt, encrypt in place, and finish the writer for its authentication
 * code. The fixed salt makes the output repeatable; the test that compares salts draws random
 * ones.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "platform/random.hpp"
#include "support/test_support.hpp"
#include "support/zip_builder.hpp"
#include "zipwrite/aes_entry.hpp"

namespace brosk {
namespace {

using test::bytes_of;
using test::hex;

// Takes two digits at a time; a single digit left at the end is ignored.
std::vector<std::uint8_t> unhex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

constexpr Salt16 fixed_salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The cuts are ascending offsets into the data, not piece lengths, and the rest after the last cut
// forms the final piece. The by-value copy is encrypted in place and returned as ciphertext, so
// the caller's plaintext stays available for comparison.
std::vector<std::uint8_t> encrypt_in_pieces(std::vector<std::uint8_t> data, std::vector<std::size_t> cuts,
                                            AesAuthCode& code) {
  auto writer = winzip_aes_keys(bytes_of("secret"), fixed_salt);
  EXPECT_TRUE(writer);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    aes_entry_encrypt(*writer, std::span(data).subspan(at, cut - at));
    at = cut;
  }
  aes_entry_encrypt(*writer, std::span(data).subspan(at));
  // Finishing consumes the writer, so it comes after the last piece; the code covers everything
  // encrypted before it.
  code = aes_entry_finish(std::move(*writer));
  return data;
}

TEST(AesEntry, CiphertextAndCodeDoNotDependOnHowDataIsCut) {
  const auto plain = test::random_bytes(5000, 7);
  AesAuthCode whole_code{}, cut_code{}, bytewise_code{};
  const auto whole = encrypt_in_pieces(plain, {}, whole_code);
  // The cuts fall differently against the 16-byte AES blocks: 5 and 25 inside a block, 1024
  // exactly on a boundary, 1039 one byte before 1040, and 4097 one byte after 4096.
  const auto cut = encrypt_in_pieces(plain, {5, 25, 1024, 1039, 4097}, cut_code);
  std::vector<std::size_t> every_byte;
  // Gives 199 pieces of one byte, then one of 4801. Keystream left over from a block must carry
  // into the next call for this to match.
  for (std::size_t i = 1; i < 200; ++i) every_byte.push_back(i);
  const auto bytewise = encrypt_in_pieces(plain, every_byte, bytewise_code);
  EXPECT_EQ(whole, cut);
  EXPECT_EQ(whole, bytewise);
  EXPECT_EQ(whole_code, cut_code);
  EXPECT_EQ(whole_code, bytewise_code);
  // Guards against an encryption that changes nothing, which would satisfy the equalities above.
  EXPECT_NE(whole, plain);
}

// Python's hashlib is an independent oracle for the key derivation and the code.
TEST(AesEntry, KeysVerificationAndCodeMatchAnIndependentOracle) {
  BROSK_REQUIRE_TOOL("python3");
  const auto plain = test::random_bytes(100, 3);
  AesAuthCode code{};
  const auto cipher = encrypt_in_pieces(plain, {}, code);
  // The writer used for encrypting is already finished, so a second one with the same password and
  // salt supplies the verification value.
  auto writer = winzip_aes_keys(bytes_of("secret"), fixed_salt);
  ASSERT_TRUE(writer);

  const std::string script =
      "import hashlib,hmac,sys\n"
      "d=hashlib.pbkdf2_hmac('sha1',b'secret',bytes.fromhex(sys.argv[1]),1000,66)\n"
      "print(d[:32].hex(), d[64:66].hex(), hmac.new(d[32:64],bytes.fromhex(sys.argv[2]),'sha1').digest()[:10].hex())\n";
  const auto run = test::run_tool({"python3", "-c", script, hex(fixed_salt), hex(cipher)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The script prints 64, 4 and 20 hex digits separated by spaces, so the parts start at 0, 65 and
  // 70. They come from 66 derived bytes: 32 for the AES key, 32 for the HMAC key and 2 for
  // verification.
  const std::string aes_key = run.output.substr(0, 64);
  EXPECT_EQ(run.output.substr(65, 4), hex(writer->verification()));
  EXPECT_EQ(run.output.substr(70, 20), hex(code));

  // The first keystream block is AES-256 of the counter value 1 written little-endian.
  const auto key = unhex(aes_key);
  std::uint8_t one[16] = {1};
  std::uint8_t block[16];
  int len = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
  // Without this, OpenSSL's padding handling would be active; with it off, 16 bytes in give
  // exactly one block out.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, block, &len, one, 16);
  EVP_CIPHER_CTX_free(ctx);
  // CTR mode XORs plaintext with keystream, so this confirms both the starting counter and its
  // byte order.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cipher[i], plain[i] ^ block[i]) << i;
}

TEST(AesEntry, EmptyEntryCodeIsHmacOfTheEmptyMessage) {
  BROSK_REQUIRE_TOOL("python3");
  AesAuthCode code{};
  // The ciphertext is empty and is dropped; what matters is that finishing without any encrypted
  // data still gives a valid code.
  encrypt_in_pieces({}, {}, code);
  const std::string script =
      "import hashlib,hmac,sys\n"
      "d=hashlib.pbkdf2_hmac('sha1',b'secret',bytes.fromhex(sys.argv[1]),1000,66)\n"
      "print(hmac.new(d[32:64],b'','sha1').digest()[:10].hex())\n";
  const auto run = test::run_tool({"python3", "-c", script, hex(fixed_salt)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.substr(0, 20), hex(code));
}

TEST(AesEntry, EachSaltGivesOtherKeys) {
  auto salt_a = random_array<16>();
  auto salt_b = random_array<16>();
  ASSERT_TRUE(salt_a && salt_b);
  EXPECT_NE(*salt_a, *salt_b);
  auto a = winzip_aes_keys(bytes_of("pw"), *salt_a);
  auto b = winzip_aes_keys(bytes_of("pw"), *salt_b);
  ASSERT_TRUE(a && b);
  // The password and plaintext are equal on both sides, so a difference in the result can come
  // only from the salt.
  std::vector<std::uint8_t> data_a(64, 0x55), data_b(64, 0x55);
  aes_entry_encrypt(*a, data_a);
  aes_entry_encrypt(*b, data_b);
  EXPECT_NE(data_a, data_b);
}

// A one-entry AE-2 archive assembled by hand around our encryption, for outside readers.
std::vector<std::uint8_t> one_entry_aes_zip(const std::string& name, const std::vector<std::uint8_t>& plain,
                                            std::string_view password) {
  auto writer = winzip_aes_keys(bytes_of(password), fixed_salt);
  std::vector<std::uint8_t> data(fixed_salt.begin(), fixed_salt.end());
  // The verification value is copied before the writer is moved into aes_entry_finish. The parts
  // must be appended in this order, as readers locate them by position.
  data.insert(data.end(), writer->verification().begin(), writer->verification().end());
  std::vector<std::uint8_t> cipher = plain;
  aes_entry_encrypt(*writer, cipher);
  data.insert(data.end(), cipher.begin(), cipher.end());
  const AesAuthCode code = aes_entry_finish(std::move(*writer));
  data.insert(data.end(), code.begin(), code.end());

  std::vector<std::uint8_t> extra;  // AE-2, strength 3 (AES-256), real method stored
  test::put16(extra, 0x9901);
  // The 7 bytes are the version (2), the letters 'A' 'E', the strength (1) and the real method
  // (2).
  test::put16(extra, 7);
  test::put16(extra, 2);
  extra.insert(extra.end(), {'A', 'E', 3});
  test::put16(extra, 0);
  test::ZipTestEntry entry;
  entry.name = name;
  entry.method = 99;
  entry.flags = 1;
  entry.uncompressed_size = plain.size();
  entry.data = std::move(data);
  // Packs 2024-05-17: the year counts from 1980 in the high bits, so 44 << 9, then the month << 5
  // and the day.
  entry.dos_date = ((2024u - 1980) << 9) | (5 << 5) | 17;
  entry.local_extra = extra;
  entry.central_extra = extra;
  return test::build_zip({entry});
}

TEST(AesEntry, OutsideReadersDecryptAnEntryWeWrote) {
  BROSK_REQUIRE_TOOL("7zz");
  BROSK_REQUIRE_TOOL("bsdtar");
  test::TempDir dir;
  const auto plain = test::compressible_bytes(70000, 5);
  // The password has non-ASCII letters, so the readers must derive the key from the same bytes as
  // the writer.
  test::write_file(dir / "aes.zip", one_entry_aes_zip("doc.txt", plain, "pässwörd"));

  const auto seven = test::run_tool({"7zz", "x", "-y", "-ppässwörd", "-o" + (dir / "7z").string(),
                                     (dir / "aes.zip").string()});
  ASSERT_EQ(seven.exit_code, 0) << seven.output;
  EXPECT_EQ(test::read_file(dir / "7z" / "doc.txt"), plain);

  // bsdtar extracts into its working directory, which has to exist before the tool starts.
  std::filesystem::create_directories(dir / "bsd");
  const auto bsd = test::run_tool({"bsdtar", "-x", "--passphrase", "pässwörd", "-f", (dir / "aes.zip").string()},
                                  dir / "bsd");
  ASSERT_EQ(bsd.exit_code, 0) << bsd.output;
  EXPECT_EQ(test::read_file(dir / "bsd" / "doc.txt"), plain);

  // Makes sure the successful extractions depended on the password.
  const auto wrong = test::run_tool({"7zz", "t", "-pwrong", (dir / "aes.zip").string()});
  EXPECT_NE(wrong.exit_code, 0);
}

}  // namespace
}  // namespace brosk
