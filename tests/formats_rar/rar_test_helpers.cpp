/*
 * Extracts an in-memory archive with the RAR reader and records the outcome as text that tests can
 * compare. run_rar opens the bytes and gives extract_all a callback that supplies a writer per
 * entry; a file's writer hashes what it receives and adds its listing line when destroyed. The
 * path and corpus variants end up in run_rar, and expect_corpus_listings checks a table of such
 * runs.
 */
#include "rar_test_helpers.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "core/io.hpp"

namespace brosk::test {
namespace {

class HashWriter final : public Writer {
 public:
  HashWriter(RarRun& run, std::string name) : run_(run), name_(std::move(name)), ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
  }
  // Size and digest are final only when the writer goes away, so the line is added here and run_
  // must outlive the writer. A file whose extraction fails midway still gets a line, for the bytes
  // that arrived.
  ~HashWriter() override {
    unsigned char digest[32];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx_, digest, &n);
    EVP_MD_CTX_free(ctx_);
    char hex[65];
    // Each call writes two digits and a NUL that the next call overwrites; the last NUL lands at
    // hex[64].
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    run_.listing += name_ + " " + std::to_string(size_) + " " + hex + "\n";
  }
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    EVP_DigestUpdate(ctx_, data.data(), data.size());
    size_ += data.size();
    return data.size();
  }

 private:
  RarRun& run_;
  std::string name_;
  EVP_MD_CTX* ctx_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::filesystem::path rar_corpus() { return corpus_dir(); }

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[32];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

RarRun run_rar(const std::vector<std::uint8_t>& bytes, std::optional<std::string> password,
               std::uint64_t dictionary_cap) {
  RarRun run;
  MemoryReader stream(bytes);
  auto source = std::make_shared<rar::SharedSource>(stream);
  rar::RarOptions options;
  if (password)
    options.password.emplace(std::span(reinterpret_cast<const std::uint8_t*>(password->data()), password->size()));
  options.dictionary_cap = dictionary_cap;
  auto archive = rar::open_rar(source, bytes.size(), options);
  if (!archive) {
    run.open_error = archive.error();
    return run;
  }
  auto result = (*archive)->extract_all(options, [&run](const rar::RarEntry& e) -> rar::RarResult<std::unique_ptr<Writer>> {
    // Recorded before the entry has a writer, so one that then fails to decode still counts in
    // names.
    run.names.push_back(e.name);
    if (e.is_directory) {
      run.listing += e.name + "/ DIR\n";
      return std::make_unique<VectorWriter>();
    }
    return std::make_unique<HashWriter>(run, e.name);
  });
  if (!result) run.error = result.error();
  return run;
}

RarRun run_rar_file(const std::filesystem::path& path, std::optional<std::string> password) {
  return run_rar(read_file(path), std::move(password));
}

RarRun run_corpus(const std::string& file, const char* password) {
  return run_rar_file(rar_corpus() / file, password ? std::optional<std::string>(password) : std::nullopt);
}

// A failed ASSERT returns from this function, so a case that does not open or extract skips the
// rest of the table, while a mismatched listing lets the next case run.
void expect_corpus_listings(std::span<const CorpusCase> cases, ListingForm form) {
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(c.file);
    const RarRun run = run_corpus(c.file, c.password);
    ASSERT_FALSE(run.open_error) << run.open_error->display();
    ASSERT_FALSE(run.error) << run.error->display();
    std::string listing = run.listing;
    if (form == ListingForm::DigestWithSlashes) std::replace(listing.begin(), listing.end(), '\\', '/');
    EXPECT_EQ(form == ListingForm::Text ? listing : sha256_hex(listing), c.listing) << listing;
  }
}

}  // namespace brosk::test
