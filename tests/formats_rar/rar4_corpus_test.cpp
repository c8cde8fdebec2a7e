// RAR 1.5-4.x archives of the shared corpus (listing digests as in the RAR 5 table, checked once against
// unar, bsdtar and the corpus notes; names with backslashes are listed as stored).
#include <gtest/gtest.h>

#include "formats/rar/rar4_archive.hpp"
#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

using rar::RarErrorCategory;

constexpr CorpusCase good_archives[] = {
    // E8, E8E9, delta and RGB standard filters.
    {"libarchive/test_read_format_rar_filter.rar", nullptr, "f971563eedcd97cc1eec1324582d1f417a94166a66a8ca9a7a9c1897adfb9009"},
    {"libarchive/test_read_format_rar_binary_data.rar", nullptr, "9a46992a1ef4c39a39f2d1e2bd9aa3bf0b0fef1026b82ba17882ddda04c3aacc"},
    {"libarchive/test_read_format_rar_multi_lzss_blocks.rar", nullptr, "3402590128faf27bcaa6e9c8e79f03a01ed9c9e90430cca316196fbf94480b0f"},
    {"libarchive/test_read_format_rar3_lowdist_reset.rar", nullptr, "57f97c5aa17bbbf07f96157848bec1199ce320bce5ef872cef4951f9c0a1a02f"},
    {"libarchive/test_read_format_rar_sfx.exe", nullptr, "71836322ed84b0fd8b8ad6c5a8c2c4761d88e6652ef2f1652dbc5fc78631b279"},
    {"libarchive/test_read_format_rar_windows.rar", nullptr, "7228d7ae1b96aae4d6728f9404d3eb8f3566c98c0826a306c13e646c78d1edd5"},
    {"libarchive/test_read_format_rar_subblock.rar", nullptr, "edf651e8e423c8ece5ecf53e86f51eb78b5fbed9fa30e7122918ca5d3b9db86e"},
    {"libarchive/test_read_format_rar_unicode.rar", nullptr, "f97987defdbbdbe1c4cf78704a304befd52f873a5adad00b1c000bf8ef0f2fe8"},
    // The audio standard filter.
    {"sharpcompress/Archives/Rar.Audio_program.rar", nullptr, "34b161a951d68cdc6bcc05602b7195e436a61c6ed8f0c79d9a32878e4359ee52"},
    {"sharpcompress/Archives/Rar.solid.rar", nullptr, "a257d3a29e41a28ce8abf53ee1e2c8acce434a21288df4c847cbfcd520236a49"},
    {"junrar/solid/rar4-solid.rar", nullptr, "74e96bfd00a5bb4dba9faaa48aeb76e41567a8179a9e79139580f8e2a17f6f8a"},
    {"junrar/unicode/rar3-utf8-name.rar", nullptr, "8ef1e473c708c700810f76b8a1c9904a2cbb421ec461c8bc9342584b22864b43"},
    {"rarfile/unicode2.rar", nullptr, "92c871c0706bbb10710fc20a7a072e44ba214ff82b93cbd7d5906cc351798e55"},
    // Comments embedded in old main and file headers, outside their checksums.
    {"rarfile/rar202-comment-nopsw.rar", nullptr, "e9514b33e75bc92f7c154830724b5b451c3578da27f856b94a7a073d3e1d0f78"},
    // AES-128: data only, solid, encrypted headers, a password beyond ASCII.
    {"rarfile/rar3-comment-psw.rar", "password", "61604c557e6e462283aa654d32928e223a6fa4ca364012b553850337bd26837c"},
    {"libarchive/test_read_format_rar4_solid_encrypted.rar", "password", "255c34705b924a0bc1eba1535cb53f9cbb14dbbd196013cf5dd70637bc66fa4f"},
    {"libarchive/test_read_format_rar4_encrypted_filenames.rar", "password", "255c34705b924a0bc1eba1535cb53f9cbb14dbbd196013cf5dd70637bc66fa4f"},
    {"sharpcompress/Archives/Rar.encrypted_filesAndHeader.rar", "test", "4db2f30fd7dc7b66e170dfb5bc7efb6355fd0ec67d87c11098a199a08f5565a7"},
    {"junrar/password/rar3-nonascii-password.rar", "пароль密码ü", "cf802694855c0b4890ec882ffca6dabc7618112e83833af5c59da700a525e7a5"},
};

TEST(Rar4Corpus, ArchivesExtractToTheirKnownContents) {
  BROSK_REQUIRE_RAR_CORPUS();
  expect_corpus_listings(good_archives, ListingForm::DigestWithSlashes);
}

struct Failure {
  const char* file;
  const char* password;
  bool at_open;
  RarErrorCategory category;
};

constexpr Failure failing_archives[] = {
    {"libarchive/test_read_format_rar4_encrypted_filenames.rar", nullptr, true, RarErrorCategory::PasswordRequired},
    {"libarchive/test_read_format_rar4_encrypted_filenames.rar", "wrong", true, RarErrorCategory::WrongPassword},
    {"libarchive/test_read_format_rar4_solid_encrypted.rar", nullptr, false, RarErrorCategory::PasswordRequired},
    // No check value in this generation: a wrong key shows as damage or a CRC mismatch of the data.
    {"libarchive/test_read_format_rar4_solid_encrypted.rar", "wrong", false, RarErrorCategory::WrongPassword},
    {"libarchive/test_read_format_rar_encryption_header.rar", "password", true, RarErrorCategory::WrongPassword},
    // Volume sets stop at their first split entry.
    {"libarchive/test_read_format_rar_multivolume.part0001.rar", nullptr, false, RarErrorCategory::Other},
    {"rarfile/rar3-vols.part1.rar", nullptr, false, RarErrorCategory::Other},
    // Filter code that is none of the standard programs is refused, never run.
    {"junrar/as-vm-1-trigger.rar", nullptr, false, RarErrorCategory::Other},
};

TEST(Rar4Corpus, FailuresHaveTheirCategory) {
  BROSK_REQUIRE_RAR_CORPUS();
  for (const Failure& f : failing_archives) {
    SCOPED_TRACE(std::string(f.file) + " " + (f.password ? f.password : "(no password)"));
    const RarRun run = run_corpus(f.file, f.password);
    const auto& error = f.at_open ? run.open_error : run.error;
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->category() == f.category ||
                (f.category == RarErrorCategory::WrongPassword && error->category() == RarErrorCategory::ChecksumMismatch))
        << error->display();
  }
}

// The packed unicode form: a high byte, then opcodes against the OEM name.
TEST(Rar4Names, PackedUnicodeUtf8AndOemForms) {
  struct Row {
    std::vector<std::uint8_t> stored;
    bool unicode;
    bool utf8_host;
    std::string expected;
  };
  const Row rows[] = {
      {{'a', 'b', 'c'}, false, false, "abc"},
      {{0xC3, 0xA9}, false, true, "\xC3\xA9"},
      // No zero byte: the name itself is UTF-8.
      {{0xC3, 0xA9, '.', 't'}, true, false, "\xC3\xA9.t"},
      // "?.t" then: high byte 0x04, flags 01 00 00 00 (one low byte with high, then two plain bytes).
      {{'?', '.', 't', 0, 0x04, 0x40, 0x30, '.', 't'}, true, false, "\xD0\xB0.t"},
      // A run of three bytes copied from the OEM name (opcode 3, length 1 + 2).
      {{'x', 'y', 'z', 0, 0x00, 0xC0, 0x01}, true, false, "xyz"},
      // A truncated packed part ends the name where it stops.
      {{'a', 'b', 0, 0x00, 0x80, 0x41}, true, false, "ab"},
  };
  for (const Row& r : rows) EXPECT_EQ(rar::rar4_entry_name(r.stored, r.unicode, r.utf8_host), r.expected);
}

}  // namespace
}  // namespace brosk::test
