// A headless pack driver for benchmarks and tests: packs paths the way the pack job does (inputs as the
// job builds them, a temporary file or temporary volumes beside the first input, the move to the first
// free name) and prints the result. Not a user feature. With --klna the ZIP stream goes into a .klna
// container under the password (Argon2id at 262144 KiB, 3 passes, 1 lane unless --kdf-cost says
// otherwise, for tests: KIB,PASSES,LANES).
//
//   bench_brosk_pack [--password TEXT [--klna [--kdf-cost KIB,PASSES,LANES]]] [--volume-size BYTES]
//                    [--threads N] [--name NAME] PATH...
//
// Exit codes: 0 success, 1 failure, 3 cancelled, 64 bad usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "archive/pack_archive.hpp"
#include "core/wipe.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk;

struct Options {
  std::optional<SecureBuffer> password;
  bool klna = false;
  KdfParams kdf = klna_writer_kdf;
  std::optional<std::uint64_t> volume_size;
  unsigned threads = 0;
  std::optional<std::string> name;
  std::vector<fs::path> paths;
};

int usage() {
  std::fputs("usage: bench_brosk_pack [--password TEXT [--klna [--kdf-cost KIB,PASSES,LANES]]] [--volume-size BYTES]\n"
             "                        [--threads N] [--name NAME] PATH...\n",
             stderr);
  return 64;
}

std::optional<std::uint64_t> parse_number(const char* text, std::uint64_t max) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (*end != '\0' || n > max) return std::nullopt;
  return n;
}

// A path as the shell gives it ("dir/", ".", "../x") named by its own last component, as a path from the
// file manager would be.
fs::path as_selected(std::string_view arg) {
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(arg), ec).lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--password") {
      const char* v = value();
      if (!v) return std::nullopt;
      o.password.emplace(std::span(reinterpret_cast<const std::uint8_t*>(v), std::string_view(v).size()));
    } else if (a == "--klna") {
      o.klna = true;
    } else if (a == "--kdf-cost") {
      const char* v = value();
      unsigned long memory = 0, passes = 0, lanes = 0;
      if (!v || std::sscanf(v, "%lu,%lu,%lu", &memory, &passes, &lanes) != 3 || memory > 0xFFFFFFFFul ||
          passes > 0xFFFFFFFFul || lanes > 255)
        return std::nullopt;
      o.kdf = {static_cast<std::uint32_t>(memory), static_cast<std::uint32_t>(passes), static_cast<std::uint8_t>(lanes)};
    } else if (a == "--volume-size") {
      o.volume_size = parse_number(value(), ~std::uint64_t{0});
      if (!o.volume_size) return std::nullopt;
    } else if (a == "--threads") {
      auto n = parse_number(value(), 1024);
      if (!n || *n == 0) return std::nullopt;
      o.threads = static_cast<unsigned>(*n);
    } else if (a == "--name") {
      const char* v = value();
      if (!v) return std::nullopt;
      o.name = v;
    } else if (a.starts_with("--")) {
      return std::nullopt;
    } else {
      o.paths.push_back(as_selected(a));
    }
  }
  if (o.paths.empty() || (o.klna && !o.password)) return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) return usage();
  PackArchiveRequest request;
  request.inputs = options->paths;
  request.archive_name = options->name;
  request.volume_size = options->volume_size;
  request.threads = options->threads;
  if (options->password) request.password = options->password->span();
  if (options->klna) request.encryption = PackEncryption::Kalyna;
  request.klna_cost = options->kdf;
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  if (!packed) {
    fmt::print(stderr, "failed: {}\n", display_action_error(packed.error()));
    return packed.error().kind() == ActionError::Kind::Cancelled ? 3 : 1;
  }
  fmt::print("created: {} ({} file{}, {} bytes in, {} bytes out, {} volume{}{})\n", packed->archive.string(),
             packed->files, packed->files == 1 ? "" : "s", packed->input_bytes, packed->output_bytes, packed->volumes,
             packed->volumes == 1 ? "" : "s", packed->zip_aes ? ", AES-256" : "");
  return 0;
}
