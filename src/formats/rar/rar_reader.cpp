/*
 * Finds out which generation of the format an archive belongs to and passes it to the matching
 * opener. open_rar has find_signature load the start of the source and try signature_at at each
 * 'R' in it; the family found selects the opener, and the offset tells it where the archive
 * begins. Cancellation and read errors travel back as results, and a failed allocation is turned
 * into one as well.
 */
#include "formats/rar/rar_reader.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/rar/rar13_archive.hpp"
#include "formats/rar/rar4_archive.hpp"
#include "formats/rar/rar5_archive.hpp"
#include "platform/memory_info.hpp"

namespace brosk::rar {
namespace {

constexpr std::uint64_t scan_limit = 8 << 20;
// Bounds how much is read between two tests of the cancel token.
constexpr std::size_t scan_read = 64 << 10;

struct Signature {
  RarFamily family;
  std::uint64_t offset;
};

// left is checked before each comparison, so a candidate near the end of the buffer is not read
// past it. The two longer signatures part at their seventh byte, so at most one of them can match.
std::optional<RarFamily> signature_at(const std::uint8_t* p, std::size_t left) {
  static constexpr std::uint8_t rar5[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
  static constexpr std::uint8_t rar4[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  static constexpr std::uint8_t rar13[] = {'R', 'E', '~', '^'};
  if (left >= sizeof rar5 && std::memcmp(p, rar5, sizeof rar5) == 0) return RarFamily::Rar50;
  if (left >= sizeof rar4 && std::memcmp(p, rar4, sizeof rar4) == 0) return RarFamily::Rar15;
  if (left >= sizeof rar13 && std::memcmp(p, rar13, sizeof rar13) == 0) return RarFamily::Rar13;
  return std::nullopt;
}

// Three outcomes: an error, an empty optional when the scan finds nothing, or the signature with
// its offset.
RarResult<std::optional<Signature>> find_signature(SharedSource& source, std::uint64_t length,
                                                    const CancelToken& cancel) {
  const std::size_t span = static_cast<std::size_t>(std::min(length, scan_limit));
  std::vector<std::uint8_t> head(span);
  for (std::size_t done = 0; done < span;) {
    if (cancel.is_set()) return rar_fail(RarError::cancelled());
    const std::size_t want = std::min(scan_read, span - done);
    auto got = source.read_at(done, std::span(head.data() + done, want));
    if (!got) return rar_fail(RarError::from_io(got.error()));
    if (*got == 0) {
      // The source ended before the given length. The unread tail is cut off so that the search
      // covers real data alone.
      head.resize(done);
      break;
    }
    done += *got;
  }
  // The lowest offset wins, which allows other data in front of the archive. The buffer starts at
  // source offset 0, so i is also the absolute offset.
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] != 'R') continue;
    if (auto family = signature_at(head.data() + i, head.size() - i)) return Signature{*family, i};
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t default_dictionary_cap() {
  constexpr std::uint64_t four_gib = std::uint64_t{4} << 30;
  const std::uint64_t physical = physical_memory_bytes();
  // A size of 0 is treated as unknown and gives the full 4 GiB. Otherwise 6 GiB of memory gives 3
  // GiB, and 16 GiB gives 4 GiB.
  return physical == 0 ? four_gib : std::min(four_gib, physical / 2);
}

RarResult<std::unique_ptr<RarArchive>> open_rar(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                 const RarOptions& options) {
  try {
    auto signature = find_signature(*source, length, options.cancel);
    if (!signature) return std::unexpected(signature.error());
    if (!*signature) return rar_damaged("not a RAR archive (no signature found)");
    switch ((*signature)->family) {
      case RarFamily::Rar50:
        return open_rar5(std::move(source), length, (*signature)->offset, options);
      case RarFamily::Rar15:
        return open_rar4(std::move(source), length, (*signature)->offset, options);
      case RarFamily::Rar13:
        return open_rar13(std::move(source), length, (*signature)->offset, options);
    }
    return rar_damaged("not a RAR archive (no signature found)");
  } catch (const std::bad_alloc&) {
    // Covers the scan buffer as well as the openers, which are called inside the try block.
    return rar_damaged("not enough memory to read the archive");
  }
}

}  // namespace brosk::rar
