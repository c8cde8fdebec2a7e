// A file's data in an ISO 9660 image: its extents one after another, read from the image with seeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "extract/entry_output.hpp"
#include "formats/iso9660/iso_format.hpp"
#include "platform/file.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Borrows the image (in practice the branch's counting, cancellable reader) for its lifetime. Each
// extent begins with a seek to its first sector; empty extents are passed over. The image's errors pass
// unchanged; an image that ends while an extent still owes data fails with UnexpectedEof. Not safe for
// concurrent use, and nothing else may move the image while it reads.
class IsoExtentReader final : public StoredSource {
 public:
  IsoExtentReader(SeekReader& image, std::vector<IsoExtent> extents) : image_(image), extents_(std::move(extents)) {}
  // With the image's positioned reads (`direct`, the same bytes as `image`): the data are read from
  // there straight into the caller's buffer, past the image's own read buffer, with the cancel test and
  // the progress count done here as the counting reader would do them. When those reads come from the
  // image file itself (`stored`), large extents are offered as stored blocks for the system to copy,
  // until a copy is refused: `refused` is then set for the rest of the run.
  struct Direct {
    const PositionedReader* reads = nullptr;
    const File* stored = nullptr;
    bool* refused = nullptr;
  };
  IsoExtentReader(SeekReader& image, Direct direct, JobProgress& progress, std::vector<IsoExtent> extents)
      : image_(image), direct_(direct), progress_(&progress), extents_(std::move(extents)) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // Blocks of at most max from an extent with at least `stored_minimum` bytes left, where the image
  // offset and the file offset lie equally far into a memory page (`copy_alignment`); the tail of an
  // extent, small files and the rest of a file whose pages do not line up come through read().
  std::optional<std::size_t> stored_block(std::size_t max) override;
  IoResult<bool> copy_block(File& out, std::size_t size) override;

  static constexpr std::uint64_t stored_minimum = 256 * 1024;
  // The system's copy moves whole pages of the cache only when both sides line up; 2 KiB sectors often
  // do not, and then its copy costs about half as much again as reading and writing (1 GiB: 0.84 s of
  // system time against 0.58 s).
  static constexpr std::uint64_t copy_alignment = 4096;

 private:
  // Moves to the next extent with data when the current one is used up; false at the end.
  IoResult<bool> next_extent();
  IoResult<std::size_t> counted(std::size_t n);

  SeekReader& image_;
  Direct direct_;
  JobProgress* progress_ = nullptr;
  std::vector<IsoExtent> extents_;
  std::size_t next_ = 0;         // the extent to seek to when the current one is used up
  std::uint64_t offset_ = 0;     // image offset of the next byte of the current extent
  std::uint64_t remaining_ = 0;  // bytes left in the current extent
  std::uint64_t delivered_ = 0;  // bytes of the file handed on so far: the output's position
};

}  // namespace brosk
