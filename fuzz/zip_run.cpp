/*
 * Runs the pooled ZIP extractor once over a byte buffer with fixed settings, dropping the result
 * because a rejected archive is a normal outcome.
 */
#include "zip_run.hpp"

#include <memory>
#include <span>
#include <string_view>

#include "core/io.hpp"
#include "fuzz_support.hpp"
#include "unzip_pool/extract_zip.hpp"

namespace brosk::fuzz {

void run_zip(const std::uint8_t* data, std::size_t size, bool test_run) {
  constexpr std::string_view password = "password";
  ExtractRequest request;
  // With no destination the extractor only tests; otherwise emptying the scratch folder keeps one
  // input's files away from the next.
  if (!test_run) request.destination = fresh_scratch_dir() / "out";
  JobProgress progress;
  UnzipOptions options;
  options.workers = 2;
  auto reader = std::make_unique<MemoryReader>(std::span(data, size));  // borrows the input
  (void)extract_zip_parallel(std::move(reader), request,
                             std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
                             progress, options);
}

}  // namespace brosk::fuzz
