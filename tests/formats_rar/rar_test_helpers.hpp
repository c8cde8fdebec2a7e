// Helpers of the RAR reader tests: the shared corpus, and a run of the reader that hashes each entry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/rar/rar_reader.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

std::filesystem::path rar_corpus();

// Skips (or fails, when the corpus was asked for) a test that needs the shared corpus, saying where it was
// looked for.
#define BROSK_REQUIRE_RAR_CORPUS()                                                                   \
  do {                                                                                             \
    if (!std::filesystem::is_directory(::brosk::test::rar_corpus())) {                             \
      if (::brosk::test::corpus_required()) FAIL() << "no corpus at " << ::brosk::test::rar_corpus(); \
      std::fprintf(stderr, "SKIPPED: no RAR corpus at %s\n", ::brosk::test::rar_corpus().c_str());  \
      GTEST_SKIP() << "no corpus at " << ::brosk::test::rar_corpus();                              \
    }                                                                                              \
  } while (0)

struct RarRun {
  std::optional<rar::RarError> open_error;
  std::optional<rar::RarError> error;  // of extract_all
  std::string listing;                 // "name size sha256\n" per file, "name/ DIR\n" per folder
  std::vector<std::string> names;
};

// Opens and extracts bytes (or a file) with the reader, hashing every entry's output.
RarRun run_rar(const std::vector<std::uint8_t>& bytes, std::optional<std::string> password = {},
               std::uint64_t dictionary_cap = 0);
RarRun run_rar_file(const std::filesystem::path& path, std::optional<std::string> password = {});
// The same for a file of the shared corpus, with a password or none (nullptr).
RarRun run_corpus(const std::string& file, const char* password = nullptr);

std::string sha256_hex(std::string_view bytes);

// A corpus archive that opens and extracts, and what its listing must be.
struct CorpusCase {
  const char* file;
  const char* password;  // nullptr: none
  const char* listing;   // the listing itself, or its SHA-256 digest
};

// How a corpus table gives the listing: as text, as the digest of the listing, or as the digest of the
// listing with every '\' in it made a '/' (names stored with DOS separators).
enum class ListingForm { Text, Digest, DigestWithSlashes };

// Runs every case with its password: each must open and extract, and its listing match the case's.
void expect_corpus_listings(std::span<const CorpusCase> cases, ListingForm form);

}  // namespace brosk::test
