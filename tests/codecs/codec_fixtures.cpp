/*
 * Builds test input in two ways, as invented text from a seeded generator and as bytes of
 * installed ELF programs, and supplies readers to serve such bytes. OwnedReader and FailingReader
 * each hold their bytes and a position that moves on by what a read hands out. read_all drains a
 * reader until a read gives zero, and returns the first error it meets, Interrupted included.
 */
#include "codecs/codec_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace brosk::test {

std::vector<std::uint8_t> prose(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  static constexpr const char* syllables[] = {"ka", "lo", "ve", "str", "an", "mi", "du", "re",  "po", "sha",
                                              "ti", "ng", "ol", "er",  "qu", "zy", "ba", "ich", "en", "y"};
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) w += syllables[rng() % std::size(syllables)];
    words.push_back(w);
  }
  std::vector<std::uint8_t> out;
  out.reserve(size);
  bool sentence_start = true;
  while (out.size() < size) {
    // A skewed choice: small indexes far more often, like words of a language.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    // Cubing u pulls the index towards zero: u = 0.5 gives 0.125 * 3000 = 375, so about half of
    // the choices fall on the first 375 words.
    std::string w = words[static_cast<std::size_t>(std::pow(u, 3.0) * static_cast<double>(words.size()))];
    if (sentence_start) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    sentence_start = false;
    // One roll settles the ending: 0 to 2 adds digits and a full stop, 3 to 9 a full stop, 10 to
    // 15 a comma, and 50 or 51 a line break in place of the space.
    const unsigned r = static_cast<unsigned>(rng() % 100);
    if (r < 3) w += std::to_string(rng() % 10000);
    if (r < 10) {
      w += ".";
      sentence_start = true;
    } else if (r < 16) {
      w += ",";
    }
    w += (r == 50 || r == 51) ? "\n" : " ";
    for (char c : w) {
      if (out.size() == size) break;
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

std::vector<std::uint8_t> machine_code(std::size_t size) {
  std::vector<std::filesystem::path> programs;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/bin")) {
    if (entry.is_regular_file() && !entry.is_symlink() && entry.file_size() > 16384) programs.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes the result depend only on which
  // programs are installed.
  std::sort(programs.begin(), programs.end());
  std::vector<std::uint8_t> out;
  for (const auto& p : programs) {
    if (out.size() >= size) break;
    const auto bytes = read_file(p);
    // The literal is in two parts because the hex escape would otherwise take the E as another
    // digit.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "\x7f" "ELF", 4) != 0) continue;
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), size - out.size())));
  }
  return out;
}

void run_7zz(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  std::vector<std::string> argv{"7zz"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ToolRun run = run_tool(argv, cwd);
  // ASSERT_EQ returns from this helper only; the calling test goes on unless it checks for the
  // failure itself.
  ASSERT_EQ(run.exit_code, 0) << run.output;
}

IoResult<std::vector<std::uint8_t>> read_all(Reader& reader, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    // The chunk must not be zero: an empty buffer gets zero bytes back, which would pass for the
    // end.
    auto n = reader.read(buffer);
    if (!n) return std::unexpected(std::move(n).error());
    if (*n == 0) return out;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

IoResult<std::size_t> OwnedReader::read(std::span<std::uint8_t> buf) {
  const std::size_t n = std::min(buf.size(), bytes_.size() - pos_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
  pos_ += n;
  return n;
}

IoResult<std::size_t> FailingReader::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  // Calls 7, 14 and so on deliver nothing and leave the position alone, so the caller has to
  // repeat them to get on.
  if (++calls_ % 7 == 0) return io_fail(IoErrorKind::Interrupted, "interrupted");
  if (pos_ >= fail_at_) return std::unexpected(IoError(IoErrorKind::Other, std::make_shared<InjectedFailure>()));
  // With fail_at_ 10 and step_ 4, data reads give 4, 4 and 2 bytes before the error. If the bytes
  // end before fail_at_, the reader gives 0 like any other.
  const std::size_t n = std::min({buf.size(), step_, fail_at_ - pos_, bytes_.size() - pos_});
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
  pos_ += n;
  return n;
}

}  // namespace brosk::test
