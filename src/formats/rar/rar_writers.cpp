#include "formats/rar/rar_writers.hpp"

namespace brosk {

CountingFileWriter::CountingFileWriter(File file, WrittenCounter counter)
    : out_(std::move(file), buffer_size), counter_(std::move(counter)) {}

// The buffered writer writes what is left (errors ignored) and the file closes as they go.
CountingFileWriter::~CountingFileWriter() = default;

IoResult<std::size_t> CountingFileWriter::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(write_all(out_, data));
  counter_->fetch_add(data.size(), std::memory_order_relaxed);
  return data.size();
}

IoResult<void> CountingFileWriter::flush() { return out_.flush(); }

}  // namespace brosk
