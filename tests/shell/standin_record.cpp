#include "standin_record.hpp"

#include <thread>

#include "support/test_support.hpp"

namespace brosk::test {

namespace {

std::optional<std::string> read_optional(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  const auto bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<StandinRecord> wait_for_record(const std::filesystem::path& folder, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The marker is looked for before the clock, so a record already there is returned even with a
  // limit of zero.
  while (!std::filesystem::exists(folder / "done")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  StandinRecord record;
  const std::string arguments = read_optional(folder / "argv").value_or("");
  // Relies on the NUL that ends each argument: "a\0\0" yields "a" and then an empty argument.
  for (std::size_t start = 0; start < arguments.size();) {
    const std::size_t end = arguments.find('\0', start);
    record.argv.push_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  record.list = read_optional(folder / "list");
  record.list_mode = read_optional(folder / "list_mode");
  record.list_refused = std::filesystem::exists(folder / "list_refused");
  return record;
}

}  // namespace brosk::test
