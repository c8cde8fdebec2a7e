/*
 * Chooses between storing and deflating. The name and recorded size settle it where they can;
 * otherwise three samples are compressed separately and their summed sizes compared.
 */
#include "deflate/store_decision.hpp"

#include <algorithm>
#include <memory>

namespace brosk {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool has_stored_extension(std::string_view entry_name) {
  const auto separator = entry_name.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? entry_name : entry_name.substr(separator + 1);
  if (last == "..") return false;
  const auto dot = last.rfind('.');
  // "a.tar.gz" gives "gz", while ".zip" has no extension; "name." gives an empty one, which
  // matches nothing in the list.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = last.substr(dot + 1);
  return std::any_of(stored_extensions.begin(), stored_extensions.end(),
                     [&](std::string_view stored) { return eq_ignore_ascii_case(extension, stored); });
}

StoreDecision decide_by_name_and_size(std::string_view entry_name, std::uint64_t size) {
  // The extension is tested before the size, so a large "zip" is stored without being sampled.
  if (size == 0 || has_stored_extension(entry_name)) return StoreDecision::Store;
  if (size < sample_threshold) return StoreDecision::Deflate;
  return StoreDecision::Sample;
}

IoResult<bool> samples_shrink(SeekReader& file, std::uint64_t size, DeflateCompressor& sampler) {
  // The subtractions are unsigned and need a size of at least 128 KiB; Sample is chosen only from
  // 1 MiB, where the offsets are 0, 458752 and 983040.
  const std::uint64_t offsets[] = {0, size / 2 - sample_size, size - sample_size};
  auto sample = std::make_unique_for_overwrite<std::uint8_t[]>(sample_size);
  std::uint64_t in_total = 0;
  std::uint64_t out_total = 0;
  // The recorded size decides the offsets; a file that shrank since gives short or empty samples.
  auto length = file.length();
  if (!length) return std::unexpected(std::move(length).error());
  for (std::uint64_t offset : offsets) {
    if (offset >= *length) continue;
    BROSK_TRY(file.seek(offset));
    auto got = read_full(file, std::span(sample.get(), sample_size));
    if (!got) return std::unexpected(std::move(got).error());
    if (*got == 0) continue;
    // Each sample is a complete stream without a dictionary, so none gains from another.
    auto packed = sampler.compress(std::span(sample.get(), *got), {}, true);
    if (!packed) return std::unexpected(std::move(packed).error());
    in_total += *got;
    out_total += packed->size();
  }
  // The reader cuts its chunks from the current position, so it must be back at the start.
  BROSK_TRY(file.seek(0));
  return samples_say_deflate(in_total, out_total);
}

bool samples_say_deflate(std::uint64_t in_total, std::uint64_t out_total) {
  // Whole-number form of the 98 % test: for three full samples, 196608 bytes, 192675 deflates and
  // 192676 stores.
  return in_total == 0 || out_total * 100 <= in_total * 98;
}

}  // namespace brosk
