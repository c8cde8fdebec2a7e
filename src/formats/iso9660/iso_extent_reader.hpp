// A file's data in an ISO 9660 image: its extents one after another, read from the image with seeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "formats/iso9660/iso_format.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Borrows the image (in practice the branch's counting, cancellable reader) for its lifetime. Each
// extent begins with a seek to its first sector; empty extents are passed over. The image's errors pass
// unchanged; an image that ends while an extent still owes data fails with UnexpectedEof. Not safe for
// concurrent use, and nothing else may move the image while it reads.
class IsoExtentReader final : public Reader {
 public:
  IsoExtentReader(SeekReader& image, std::vector<IsoExtent> extents) : image_(image), extents_(std::move(extents)) {}
  // With the image's positioned reads (`direct`, the same bytes as `image`): the data are read from
  // there straight into the caller's buffer, past the image's own read buffer, with the cancel test and
  // the progress count done here as the counting reader would do them.
  IsoExtentReader(SeekReader& image, const PositionedReader* direct, JobProgress& progress,
                  std::vector<IsoExtent> extents)
      : image_(image), direct_(direct), progress_(&progress), extents_(std::move(extents)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  SeekReader& image_;
  const PositionedReader* direct_ = nullptr;
  JobProgress* progress_ = nullptr;
  std::vector<IsoExtent> extents_;
  std::size_t next_ = 0;         // the extent to seek to when the current one is used up
  std::uint64_t offset_ = 0;     // image offset of the next byte of the current extent
  std::uint64_t remaining_ = 0;  // bytes left in the current extent
};

}  // namespace brosk
