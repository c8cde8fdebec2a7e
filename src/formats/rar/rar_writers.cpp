#include "formats/rar/rar_writers.hpp"

namespace brosk {

CountingFileWriter::CountingFileWriter(File file, WrittenCounter counter)
    : file_(std::move(file)), counter_(std::move(counter)) {
  buffer_.reserve(buffer_size);
}

CountingFileWriter::~CountingFileWriter() {
  (void)flush();
  (void)file_.close();
}

IoResult<std::size_t> CountingFileWriter::write(std::span<const std::uint8_t> data) {
  if (buffer_.size() + data.size() > buffer_size) BROSK_TRY(flush());
  if (data.size() >= buffer_size) {
    BROSK_TRY(write_all(file_, data));
  } else {
    buffer_.insert(buffer_.end(), data.begin(), data.end());
  }
  counter_->fetch_add(data.size(), std::memory_order_relaxed);
  return data.size();
}

IoResult<void> CountingFileWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = write_all(file_, buffer_);
  buffer_.clear();
  return written;
}

}  // namespace brosk
