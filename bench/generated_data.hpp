// Reproducible data the archive benchmarks generate: log-like text, a tree of many small files, a few
// large text files, and text mixed with incompressible files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace brosk::bench {

// Text that compresses like service logs (about 5:1 with deflate), reproducible from the seed.
class LogText {
 public:
  explicit LogText(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  void append(std::string& out, std::size_t size) {
    static const char* const levels[] = {"INFO", "INFO", "INFO", "WARN", "DEBUG", "ERROR"};
    static const char* const paths[] = {"/api/v1/items", "/api/v1/users", "/static/app.js", "/health",
                                        "/api/v2/search", "/login"};
    while (out.size() < size) {
      const std::uint64_t r = next();
      fmt::format_to(std::back_inserter(out),
                     "2024-05-{:02}T{:02}:{:02}:{:02}.{:03}Z {} worker-{} request id={:08x} path={}/{} status={} "
                     "bytes={} time={}ms\n",
                     1 + r % 28, (r >> 5) % 24, (r >> 10) % 60, (r >> 16) % 60, (r >> 22) % 1000,
                     levels[(r >> 32) % 6], (r >> 35) % 16, static_cast<std::uint32_t>(next()), paths[(r >> 40) % 6],
                     (r >> 43) % 5000, (r >> 56) % 7 == 0 ? 404 : 200, (r >> 20) % 65536, (r >> 48) % 300);
    }
    out.resize(size);
  }
  std::uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }

 private:
  std::uint64_t s_;
};

inline void write_text_file(const std::filesystem::path& path, std::uint64_t size, std::uint64_t seed) {
  LogText gen(seed);
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (std::uint64_t done = 0; done < size;) {
    chunk.clear();
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(8u << 20, size - done));
    gen.append(chunk, n);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    done += n;
  }
}

// Incompressible bytes, reproducible from the seed.
inline void write_random_file(const std::filesystem::path& path, std::uint64_t size, std::uint64_t seed) {
  LogText gen(seed);
  std::ofstream out(path, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - done));
    for (std::size_t i = 0; i < n; i += 8) {
      const std::uint64_t r = gen.next();
      for (std::size_t k = 0; k < 8 && i + k < n; ++k) chunk[i + k] = static_cast<char>(r >> (8 * k));
    }
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

// 20,000 log files of 200 to 8,200 bytes in folders of 200.
inline void make_small_files(const std::filesystem::path& src) {
  for (int i = 0; i < 20000; ++i) {
    const std::filesystem::path dir = src / fmt::format("dir-{:03}", i / 200);
    if (i % 200 == 0) std::filesystem::create_directories(dir);
    std::string text;
    LogText(i).append(text, 200 + static_cast<std::size_t>((i * 7919) % 8000));
    std::ofstream(dir / fmt::format("file-{:05}.log", i), std::ios::binary) << text;
  }
}

// `count` log files of 1 KiB to 128 KiB (64 KiB on average) in folders of 128: 16,384 make 1 GiB.
inline void make_log_tree(const std::filesystem::path& src, int count) {
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path dir = src / fmt::format("dir-{:03}", i / 128);
    if (i % 128 == 0) std::filesystem::create_directories(dir);
    std::string text;
    LogText(i).append(text, 1024 + static_cast<std::size_t>((i * 7919) % (127 * 1024)));
    std::ofstream(dir / fmt::format("file-{:05}.log", i), std::ios::binary) << text;
  }
}

// 8 log files of 64 MiB.
inline void make_text_files(const std::filesystem::path& src) {
  std::filesystem::create_directories(src);
  for (int i = 0; i < 8; ++i) write_text_file(src / fmt::format("part-{}.log", i), 64u << 20, 100 + i);
}

// Text mixed with incompressible files: 4 logs of 48 MiB, 2 random files of 64 MiB without a telling
// extension (the samples decide) and 64 random "photos" of 2 MiB stored by their extension.
inline void make_mixed_files(const std::filesystem::path& src) {
  std::filesystem::create_directories(src / "photos");
  for (int i = 0; i < 4; ++i) write_text_file(src / fmt::format("log-{}.txt", i), 48u << 20, 200 + i);
  for (int i = 0; i < 2; ++i) write_random_file(src / fmt::format("blob-{}.bin", i), 64u << 20, 300 + i);
  for (int i = 0; i < 64; ++i) write_random_file(src / "photos" / fmt::format("img-{:02}.jpg", i), 2u << 20, 400 + i);
}

}  // namespace brosk::bench
