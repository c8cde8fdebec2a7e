// Streaming ZIP extraction: local headers, data descriptors (stored ones found by signature), ZIP64
// records, the sliding buffer across chunk edges, and the pool's workers. The first byte picks how the
// rest is cut into chunks and whether the entries are written or only tested.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/channel.hpp"
#include "fuzz_support.hpp"
#include "unzip_stream/stream_unzip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  if (size == 0) return 0;
  constexpr std::array<std::size_t, 8> chunk_sizes = {1, 7, 64, 511, 4096, 65536, 1 << 20, 3};
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> archive(data + 1, size - 1);
  // At most about 4096 chunks, so that a large input cut fine stays quick.
  const std::size_t chunk = std::max(chunk_sizes[control & 7], archive.size() / 4096 + 1);

  // Every chunk is queued before the extraction starts: the channel is unbounded and its sender gone,
  // so the extraction never waits and the run does not depend on thread timing.
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  for (std::size_t at = 0; at < archive.size(); at += chunk) {
    const auto piece = archive.subspan(at, std::min(chunk, archive.size() - at));
    (void)sender.send(PlainChunk(piece.begin(), piece.end()));
  }
  sender.close();

  ExtractRequest request;
  if ((control & 8) == 0) request.destination = fuzz::fresh_scratch_dir() / "out";
  JobProgress progress;
  UnzipOptions options;
  options.workers = 2;
  (void)stream_unzip(ChunkInput{std::move(receiver), {}, 0}, request, archive.size(), progress, options);
  return 0;
}
