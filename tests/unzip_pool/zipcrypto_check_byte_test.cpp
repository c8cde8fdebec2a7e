// A wrong ZipCrypto password that passes the one-byte check (one password in 256 does): the entry
// decrypts to garbage, and the run must still say "wrong password" and leave no file behind, whether
// the entry is stored or deflated and whoever reads its bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// The traditional PKWARE cipher, written out here so the test makes its own archives.
class ZipCryptoKeys {
 public:
  explicit ZipCryptoKeys(const std::string& password) {
    for (char c : password) update(static_cast<std::uint8_t>(c));
  }
  std::uint8_t encrypt(std::uint8_t plain) {
    const std::uint8_t c = plain ^ stream_byte();
    update(plain);
    return c;
  }
  std::uint8_t decrypt(std::uint8_t cipher) {
    const std::uint8_t p = cipher ^ stream_byte();
    update(p);
    return p;
  }

 private:
  static std::uint32_t crc_byte(std::uint32_t crc, std::uint8_t b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
  }
  void update(std::uint8_t b) {
    k0_ = crc_byte(k0_, b);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crc_byte(k2_, static_cast<std::uint8_t>(k1_ >> 24));
  }
  std::uint8_t stream_byte() const {
    // Unsigned 32-bit: the 16-bit value would be promoted to int, where the product can overflow.
    const std::uint32_t t = (k2_ | 2) & 0xFFFFu;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
  }
  std::uint32_t k0_ = 0x12345678u, k1_ = 0x23456789u, k2_ = 0x34567890u;
};

// Encrypts the entry's stored bytes behind a 12-byte header whose last byte is the CRC's high byte.
test::ZipTestEntry encrypted(test::ZipTestEntry entry, const std::string& password) {
  ZipCryptoKeys keys(password);
  std::vector<std::uint8_t> out;
  const auto filler = test::random_bytes(11, 77);
  for (std::uint8_t b : filler) out.push_back(keys.encrypt(b));
  out.push_back(keys.encrypt(static_cast<std::uint8_t>(entry.crc32 >> 24)));
  for (std::uint8_t b : entry.data) out.push_back(keys.encrypt(b));
  entry.data = std::move(out);
  entry.flags |= 0x01;
  return entry;
}

// The first of "wrong 0", "wrong 1", ... whose decryption of the entry's header ends in its check byte.
std::string wrong_password_passing_the_check(const test::ZipTestEntry& entry) {
  for (int i = 0; i < 100000; ++i) {
    const std::string candidate = "wrong " + std::to_string(i);
    ZipCryptoKeys keys(candidate);
    std::uint8_t last = 0;
    for (std::size_t k = 0; k < 12; ++k) last = keys.decrypt(entry.data[k]);
    if (last == static_cast<std::uint8_t>(entry.crc32 >> 24)) return candidate;
  }
  ADD_FAILURE() << "no wrong password passes the check byte";
  return {};
}

TEST(ZipCryptoCheckByte, AWrongPasswordThatPassesTheCheckIsStillAWrongPassword) {
  const std::string right = "the right one";
  const auto text = test::compressible_bytes(200000, 4);
  struct Case {
    const char* what;
    test::ZipTestEntry entry;
    UnzipOptions options;
  };
  const Case cases[] = {
      {"stored", encrypted(test::stored_entry("a.txt", text), right), {}},
      {"deflated", encrypted(test::deflated_entry("a.txt", text), right), {}},
      {"deflated, read by a worker", encrypted(test::deflated_entry("a.txt", text), right),
       {.workers = 2, .positioned_reads = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path zip = dir / "locked.zip";
    test::write_file(zip, test::build_zip({c.entry}));
    const std::string wrong = wrong_password_passing_the_check(c.entry);
    ASSERT_FALSE(wrong.empty());

    auto refused = test::extract_file(zip, dir / "wrong", c.options, wrong);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ArchiveError::Kind::WrongPassword) << display_archive_error(refused.error());
    EXPECT_TRUE(test::list_tree(dir / "wrong").empty());

    // The archive itself is sound: the right password extracts it.
    auto opened = test::extract_file(zip, dir / "right", c.options, right);
    ASSERT_TRUE(opened) << display_archive_error(opened.error());
    EXPECT_EQ(test::read_file(dir / "right" / "a.txt"), text);
  }
}

}  // namespace
}  // namespace brosk
