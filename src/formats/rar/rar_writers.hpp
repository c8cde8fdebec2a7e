// The three writers that the RAR branch hands the reader for an entry's bytes. The written counter is
// the only way progress and the extraction guard see RAR output (the watcher thread reads it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/buffered_writer.hpp"
#include "core/io.hpp"
#include "platform/file.hpp"

namespace brosk {

using WrittenCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// A 1 MiB buffer over an output file. Every accepted write adds its length to the counter; flush()
// writes the buffer to the file; the destructor writes what is still buffered (a failure there is not
// reported) and closes the file. Not safe for concurrent use.
class CountingFileWriter final : public Writer {
 public:
  static constexpr std::size_t buffer_size = 1 << 20;
  CountingFileWriter(File file, WrittenCounter counter);
  ~CountingFileWriter() override;
  CountingFileWriter(const CountingFileWriter&) = delete;
  CountingFileWriter& operator=(const CountingFileWriter&) = delete;

  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  IoResult<void> flush() override;

 private:
  BufferedWriter<File> out_;
  WrittenCounter counter_;
};

// Discards the bytes and counts them (a test run decodes every entry into one).
class CountingSink final : public Writer {
 public:
  explicit CountingSink(WrittenCounter counter) : counter_(std::move(counter)) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    counter_->fetch_add(data.size(), std::memory_order_relaxed);
    return data.size();
  }

 private:
  WrittenCounter counter_;
};

// Discards the bytes and counts nothing: folders, unsafe names, entries outside the selection.
class NullSink final : public Writer {
 public:
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override { return data.size(); }
};

}  // namespace brosk
