// Output cut into numbered volumes of a fixed size: base.001, base.002, …, base.999, base.1000.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/buffered_writer.hpp"
#include "platform/file.hpp"

namespace brosk {

inline constexpr std::uint64_t min_volume_size = 1 << 20;

// Volumes are created lazily by the first write that needs room, each exclusively (an existing item at
// the name is an error, never overwritten), each behind a 1 MiB buffer. Every volume but the last holds
// exactly the volume size; a stream of an exact multiple of it leaves no empty volume. Dropping the
// writer closes the open volume (errors ignored) and leaves every written volume on disk. One thread.
class VolumeWriter final : public Writer {
 public:
  // Called with each volume's path as soon as it is created, so that whoever cleans up after a failure
  // knows every volume even when the writer is gone by then.
  using VolumeCreated = std::function<void(const std::filesystem::path&)>;

  // Volume size below 1 MiB is raised to 1 MiB.
  VolumeWriter(std::filesystem::path base_path, std::uint64_t volume_size, VolumeCreated on_created = {});
  VolumeWriter(VolumeWriter&&) noexcept = default;
  VolumeWriter& operator=(VolumeWriter&&) noexcept = default;

  // Writes as much of data as the open volume still takes (opening the next one when it is full).
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  // Closes the open volume (a flush error is returned; the volume is closed all the same) and creates
  // the next one.
  IoResult<void> open_next_volume();

  const std::vector<std::filesystem::path>& volume_paths() const { return paths_; }
  std::uint64_t volume_size() const { return volume_size_; }

  // Ends the set: at least one (possibly empty) volume; the paths of all volumes in order.
  friend IoResult<std::vector<std::filesystem::path>> finish_zip_output(VolumeWriter writer);

 private:
  std::filesystem::path base_;
  std::vector<std::filesystem::path> paths_;
  std::optional<BufferedWriter<File>> open_;
  std::uint64_t volume_size_;
  std::uint64_t in_open_ = 0;
  VolumeCreated on_created_;
};

IoResult<std::vector<std::filesystem::path>> finish_zip_output(VolumeWriter writer);

// The path of volume `number` of a base path: "<base>.<number:03>".
std::filesystem::path volume_path(const std::filesystem::path& base, std::uint32_t number);

}  // namespace brosk
