/*
 * Builds ZIP archives in memory, feeds them to stream_unzip from a second thread and turns the
 * outcome into values a test can compare. build_stream_zip encodes each entry with deflate_raw or
 * takes ready bytes, such as those of deflated_zeros. run_stream shares one StreamRun between the
 * producer thread and the caller, and joins the thread before returning it, so its fields need no
 * lock afterwards.
 */
#include "stream_test_helpers.hpp"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <thread>

#include "extract/archive_error.hpp"
#include "core/bytes.hpp"
#include "core/channel.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "support/zip_builder.hpp"

namespace brosk::test {
namespace fs = std::filesystem;

std::uint32_t crc_of(std::span<const std::uint8_t> data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> data, int level) {
  z_stream z{};
  // Negative window bits make zlib write bare DEFLATE without its own header and checksum, which
  // is the form a ZIP entry holds.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete;
  // the vector is then cut to the bytes really written.
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> deflated_zeros(std::size_t mib) {
  // After a full flush the compressor starts afresh, so every MiB of zeros is coded the same way.
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> block(deflateBound(&z, zeros.size()) + 64);
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = block.data();
  z.avail_out = static_cast<uInt>(block.size());
  // The flush ends on a byte boundary and does not mark a last block, so copies of these bytes can
  // be joined end to end and still decode as one stream.
  deflate(&z, Z_FULL_FLUSH);
  block.resize(block.size() - z.avail_out);
  std::uint8_t end[16];
  z.next_out = end;
  z.avail_out = sizeof end;
  // With no input left, this yields just the closing block. It is appended once after the copies;
  // with mib at 0 it alone forms a valid empty stream.
  deflate(&z, Z_FINISH);
  const std::size_t end_size = sizeof end - z.avail_out;
  deflateEnd(&z);
  std::vector<std::uint8_t> out;
  out.reserve(block.size() * mib + end_size);
  for (std::size_t i = 0; i < mib; ++i) out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), end, end + end_size);
  return out;
}

std::vector<std::uint8_t> build_stream_zip(const std::vector<StreamEntry>& entries, bool central_directory) {
  std::vector<std::uint8_t> out;
  struct Recorded {
    std::uint32_t offset, crc, compressed, size;
    std::uint16_t flags;
  };
  std::vector<Recorded> recorded;
  for (const StreamEntry& e : entries) {
    // Ready bytes win over encoding; a method other than 8 writes the content unchanged. The
    // overrides below alter only what is recorded, so a test can make the headers disagree with
    // the data.
    const std::vector<std::uint8_t> data = e.data ? *e.data : e.method == 8 ? deflate_raw(e.content) : e.content;
    const std::uint32_t crc = e.crc.value_or(crc_of(e.content));
    const std::uint64_t size = e.size.value_or(e.content.size());
    const std::uint64_t compressed = e.compressed.value_or(data.size());
    const bool descriptor = e.descriptor != Descriptor::None;
    // Bit 3 announces that the CRC and sizes follow the data, so the local header carries zeros
    // for them.
    const std::uint16_t flags = static_cast<std::uint16_t>(e.extra_flags | (descriptor ? 0x08 : 0));
    recorded.push_back({static_cast<std::uint32_t>(out.size()), crc, static_cast<std::uint32_t>(compressed),
                        static_cast<std::uint32_t>(size), flags});

    std::vector<std::uint8_t> extra;
    if (e.zip64 != Zip64::None) {
      put16(extra, 1);
      put16(extra, 16);
      // The ZIP64 record puts the uncompressed size first, the reverse of the header and the
      // descriptor. Its 16 bytes are these two 8-byte values.
      put64(extra, descriptor ? 0 : size);
      put64(extra, descriptor ? 0 : compressed);
    }
    put32(out, 0x04034b50);
    put16(out, e.zip64 != Zip64::None ? 45 : 20);
    put16(out, flags);
    put16(out, e.method);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, descriptor ? 0 : crc);
    if (e.zip64 == Zip64::Marked) {
      put32(out, 0xFFFFFFFF);
      put32(out, 0xFFFFFFFF);
    } else {
      put32(out, descriptor ? 0 : static_cast<std::uint32_t>(compressed));
      put32(out, descriptor ? 0 : static_cast<std::uint32_t>(size));
    }
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(extra.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), data.begin(), data.end());
    if (descriptor) {
      if (e.descriptor == Descriptor::Signed) put32(out, 0x08074b50);
      put32(out, crc);
      // A ZIP64 record widens the descriptor's sizes: with a signature it takes 4 + 4 + 8 + 8 = 24
      // bytes, otherwise 4 + 4 + 4 + 4 = 16.
      const std::size_t width = e.zip64 != Zip64::None ? 8 : 4;
      append_le(out, compressed, width);
      append_le(out, size, width);
    }
  }
  if (!central_directory) return out;
  const auto cd_offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StreamEntry& e = entries[i];
    const Recorded& r = recorded[i];
    put32(out, 0x02014b50);
    put16(out, 0x031e);
    put16(out, 20);
    put16(out, r.flags);
    put16(out, e.method);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, r.crc);
    // The central directory holds the recorded CRC and sizes even where the local header had
    // zeros.
    put32(out, r.compressed);
    put32(out, r.size);
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, r.offset);
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  // Taken before the end record is appended, so that it counts the directory alone.
  const auto cd_size = static_cast<std::uint32_t>(out.size()) - cd_offset;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(entries.size()));
  put16(out, static_cast<std::uint16_t>(entries.size()));
  put32(out, cd_size);
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

StreamRun run_stream(std::span<const std::uint8_t> archive, const ChunkPlan& plan, const ExtractRequest& request,
                     JobProgress& progress, const UnzipOptions& options, std::optional<std::uint64_t> packed_size,
                     std::size_t bound) {
  auto [sender, receiver] = make_channel<PlainChunk>(bound);
  StreamRun run{.result = 0, .producer = {}};
  // The thread owns the sender, which is therefore destroyed when the thread ends, whether
  // everything was sent or not.
  std::thread producer([&, sender = std::move(sender)]() mutable {
    std::mt19937_64 random(plan.seed.value_or(0));
    std::uniform_int_distribution<std::size_t> random_size(1, plan.random_max);
    std::size_t next = 0;
    for (std::size_t at = 0; at < archive.size();) {
      // Sizes {10, 20} cut 45 bytes into 10, 20 and 15. The list must not be empty, and its last
      // size must not be 0, or the loop would never advance.
      std::size_t n = plan.seed ? random_size(random) : plan.sizes[std::min(next++, plan.sizes.size() - 1)];
      // Stopping here leaves run.producer a success, since no send failed.
      if (plan.keep_going && !plan.keep_going(run.chunks_sent)) return;
      n = std::min(n, archive.size() - at);
      PlainChunk chunk(archive.begin() + static_cast<std::ptrdiff_t>(at),
                       archive.begin() + static_cast<std::ptrdiff_t>(at + n));
      if (auto sent = sender.send(std::move(chunk)); !sent) {
        run.producer = std::move(sent);
        return;
      }
      ++run.chunks_sent;
      at += n;
    }
  });
  // The receiver moves into a temporary that is gone once this statement ends. A producer still
  // blocked on a full channel can then fail its send, and the join below does not wait forever.
  run.result = stream_unzip(ChunkInput{std::move(receiver), {}, 0}, request, packed_size.value_or(archive.size()),
                            progress, with_default_workers(options));
  producer.join();
  return run;
}

StreamRun run_stream(std::span<const std::uint8_t> archive, const ExtractRequest& request) {
  JobProgress progress;
  return run_stream(archive, ChunkPlan{}, request, progress);
}

ExtractRequest to_folder(const fs::path& destination) {
  ExtractRequest request;
  request.destination = destination;
  return request;
}

// Sets no destination, unlike to_folder.
ExtractRequest test_run() { return ExtractRequest{}; }

std::map<std::string, std::vector<std::uint8_t>> read_tree(const fs::path& root) {
  std::map<std::string, std::vector<std::uint8_t>> tree;
  // A missing root reads as an empty tree, so a test can expect that whether or not the output
  // folder was created.
  if (!fs::exists(root)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(item.path(), root).generic_string();
    if (item.is_directory()) {
      // The subscript alone inserts the key with empty content; the slash keeps a folder apart
      // from an empty file.
      tree[rel + "/"];
    } else {
      tree[rel] = read_file(item.path());
    }
  }
  return tree;
}

std::string describe(const std::expected<std::uint64_t, ArchiveError>& result) {
  return result ? "success" : display_archive_error(result.error());
}

}  // namespace brosk::test
