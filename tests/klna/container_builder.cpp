#include "container_builder.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "argon2id/argon2id.hpp"
#include "core/bytes.hpp"
#include "crypto/kalyna_ctr_gmac.hpp"

namespace brosk::test {

namespace {

void write_bytes(Writer& out, const std::vector<std::uint8_t>& bytes) {
  auto written = write_all(out, bytes);
  ASSERT_TRUE(written.has_value());
}

}  // namespace

std::vector<std::uint8_t> container_header(const ContainerLayout& layout) {
  std::vector<std::uint8_t> h = {'K', 'L', 'N', 'A', layout.version, layout.content_type, layout.kdf_id, layout.cipher_id};
  append_le(h, layout.kdf.memory_kib, 4);
  append_le(h, layout.kdf.passes, 4);
  h.push_back(layout.kdf.lanes);
  h.insert(h.end(), layout.reserved.begin(), layout.reserved.end());
  h.insert(h.end(), layout.salt.begin(), layout.salt.end());
  append_le(h, layout.name.size(), 2);
  h.insert(h.end(), layout.name.begin(), layout.name.end());
  return h;
}

std::unique_ptr<KalynaKey> container_key(const ContainerLayout& layout) {
  std::array<std::uint8_t, 32> raw{};
  const Argon2idParams params{layout.kdf.memory_kib, layout.kdf.passes, layout.kdf.lanes};
  auto derived = argon2id_derive(params, bytes_of(layout.password), layout.salt, raw);
  EXPECT_TRUE(derived.has_value());
  auto key = std::make_unique<KalynaKey>();
  kalyna_expand_key(raw, *key);
  return key;
}

std::vector<std::uint8_t> padded(std::span<const std::uint8_t> content) {
  std::vector<std::uint8_t> plain(content.begin(), content.end());
  plain.push_back(0x80);
  while (plain.size() % 32 != 0) plain.push_back(0);
  return plain;
}

std::vector<std::uint8_t> sealed_frame(const KalynaKey& key, std::span<const std::uint8_t> header,
                                       std::uint64_t index, std::uint8_t flag, std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> ad(header.begin(), header.end());
  append_le(ad, index, 8);
  ad.push_back(flag);
  ad.push_back(0x80);
  while (ad.size() % 32 != 0) ad.push_back(0);
  KalynaBlock iv{};
  for (int i = 0; i < 8; ++i) iv[i] = static_cast<std::uint8_t>(index >> (8 * i));

  std::vector<std::uint8_t> out;
  out.push_back(flag);
  append_le(out, plain.size(), 4);
  const std::size_t start = out.size();
  out.insert(out.end(), plain.begin(), plain.end());
  auto ct = std::span(out).subspan(start);
  kalyna_ctr_xor(key, iv, ct);
  KalynaBlock tag = kalyna_gmac(key, ad, ct, 8 * ad.size(), 8 * ct.size());
  out.insert(out.end(), tag.begin(), tag.end());
  return out;
}

std::vector<std::uint8_t> build_container(std::span<const std::uint8_t> content, const ContainerLayout& layout) {
  VectorWriter out;
  const auto header = container_header(layout);
  write_bytes(out, header);
  auto key = container_key(layout);
  std::uint64_t index = 0;
  std::size_t at = 0;
  // A full frame stays unsent until more content follows: exactly 1 MiB is one last frame.
  while (content.size() - at > klna_frame_plain_bytes) {
    write_bytes(out, sealed_frame(*key, header, index++, 0, content.subspan(at, klna_frame_plain_bytes)));
    at += klna_frame_plain_bytes;
  }
  write_bytes(out, sealed_frame(*key, header, index, 1, padded(content.subspan(at))));
  return std::move(out.bytes());
}

std::uint8_t pattern_byte(std::uint64_t offset) {
  const std::uint64_t x = (offset >> 20) * 0x9E3779B97F4A7C15u + offset * 31;
  return static_cast<std::uint8_t>(x ^ (x >> 29));
}

void write_pattern_container(Writer& out, std::uint64_t size, const ContainerLayout& layout) {
  const auto header = container_header(layout);
  write_bytes(out, header);
  auto key = container_key(layout);
  std::vector<std::uint8_t> plain;
  std::uint64_t at = 0;
  for (std::uint64_t index = 0;; ++index) {
    const std::uint64_t take = std::min<std::uint64_t>(klna_frame_plain_bytes, size - at);
    plain.resize(take);
    for (std::uint64_t i = 0; i < take; ++i) plain[i] = pattern_byte(at + i);
    at += take;
    if (size - at == 0) {
      write_bytes(out, sealed_frame(*key, header, index, 1, padded(plain)));
      return;
    }
    write_bytes(out, sealed_frame(*key, header, index, 0, plain));
  }
}

}  // namespace brosk::test
