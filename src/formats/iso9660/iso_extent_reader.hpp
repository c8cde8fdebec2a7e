// A file's data in an ISO 9660 image: its extents one after another, read from the image with seeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "formats/iso9660/iso_format.hpp"

namespace brosk {

// Borrows the image (in practice the branch's counting, cancellable reader) for its lifetime. Each
// extent begins with a seek to its first sector; empty extents are passed over. The image's errors pass
// unchanged; an image that ends while an extent still owes data fails with UnexpectedEof. Not safe for
// concurrent use, and nothing else may move the image while it reads.
class IsoExtentReader final : public Reader {
 public:
  IsoExtentReader(SeekReader& image, std::vector<IsoExtent> extents) : image_(image), extents_(std::move(extents)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  SeekReader& image_;
  std::vector<IsoExtent> extents_;
  std::size_t next_ = 0;         // the extent to seek to when the current one is used up
  std::uint64_t remaining_ = 0;  // bytes left in the current extent
};

}  // namespace brosk
