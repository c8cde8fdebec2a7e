/*
 * Reads the worker count for extraction tests from the environment and fills it into options that
 * have none, leaving a count already set alone.
 */
#include "support/unzip_workers.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brosk::test {

std::optional<unsigned> default_unzip_workers() {
  // A function-local static, so the variable is parsed on the first call only and a bad value is
  // reported once per process.
  static const std::optional<unsigned> workers = []() -> std::optional<unsigned> {
    const char* value = std::getenv("BROSK_TEST_UNZIP_WORKERS");
    if (value == nullptr || *value == '\0') return std::nullopt;
    const std::string_view text(value);
    if (text == "inline") return 0u;
    unsigned n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // "4x" fails because parsing stops before its end, and "0" because no workers is spelled
    // "inline".
    if (error != std::errc() || end != text.data() + text.size() || n == 0) {
      std::fprintf(stderr, "BROSK_TEST_UNZIP_WORKERS=%s is neither a count nor \"inline\": ignored\n", value);
      return std::nullopt;
    }
    return n;
  }();
  return workers;
}

UnzipOptions with_default_workers(UnzipOptions options) {
  if (!options.workers) options.workers = default_unzip_workers();
  return options;
}

ExtractTuning default_tuning() { return ExtractTuning{.zip = with_default_workers({})}; }

}  // namespace brosk::test
