// A reader that counts what it reads into the job's progress and stops when the user cancels.
#pragma once

#include <cstdint>
#include <span>

#include "core/io.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Borrows the inner source and the progress; owns neither. Every read first tests the cancel flag and
// fails with the cancellation error without reading when it is set; otherwise it reads from the inner
// source (whose errors pass unchanged) and adds the count to bytes done. The exact and full reads of
// core/io build on read(), so each of their inner reads is tested and counted the same way. Seeks and
// lengths go to the inner source unchanged: nothing tested, nothing counted. Belongs to one thread at a
// time; the progress additions are atomic.
class ProgressReader final : public SeekReader {
 public:
  // Over a seekable source: seek, length and position are the source's.
  ProgressReader(SeekReader& inner, JobProgress& progress) : inner_(inner), seekable_(&inner), progress_(progress) {}
  // Over a read-only source: seek and length fail with Unsupported; position counts the bytes read.
  ProgressReader(Reader& inner, JobProgress& progress) : inner_(inner), progress_(progress) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override;
  std::uint64_t position() const override { return seekable_ != nullptr ? seekable_->position() : count_; }

 private:
  Reader& inner_;
  SeekReader* seekable_ = nullptr;
  JobProgress& progress_;
  std::uint64_t count_ = 0;
};

}  // namespace brosk
