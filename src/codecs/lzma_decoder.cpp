// The liblzma family (xz, lzip, raw LZMA and LZMA2, the branch and delta filters) as one step decoder.
#include <string>

#include "codecs/library_decoders.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {

IoError lzma_error(const char* format, lzma_ret ret) {
  switch (ret) {
    case LZMA_FORMAT_ERROR: return stream_corrupt(format, "file format not recognized");
    case LZMA_DATA_ERROR: return stream_corrupt(format, "compressed data is corrupt");
    case LZMA_BUF_ERROR: return stream_ended_early(format);
    case LZMA_OPTIONS_ERROR:
      return IoError(IoErrorKind::Unsupported, std::string(format) + ": unsupported compression options");
    case LZMA_UNSUPPORTED_CHECK:
      return IoError(IoErrorKind::Unsupported, std::string(format) + ": unsupported integrity check");
    case LZMA_MEM_ERROR: return IoError(IoErrorKind::Other, std::string(format) + ": out of memory");
    // Only a limit we set is met, so the stream asks for more than any honest writer does.
    case LZMA_MEMLIMIT_ERROR: return stream_corrupt(format, "the stream needs more memory than allowed");
    default: return IoError(IoErrorKind::Other, std::string(format) + ": decoder error " + std::to_string(ret));
  }
}

namespace codec_detail {

IoResult<void> LzmaStep::reset() {
  return io_fail(IoErrorKind::Other, std::string(format_) + ": the decoder cannot start a second stream");
}

IoResult<DecodeStep> LzmaStep::decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool input_ends) {
  if (setup_ != LZMA_OK) return std::unexpected(lzma_error(format_, setup_));
  if (ended_) return DecodeStep{.finished = true};
  stream_.next_in = in.data();
  stream_.avail_in = in.size();
  stream_.next_out = out.data();
  stream_.avail_out = out.size();
  // LZMA_FINISH tells the decoder that no more input follows, so that it can tell a complete stream
  // from a cut one.
  const lzma_ret ret = lzma_code(&stream_, input_ends ? LZMA_FINISH : LZMA_RUN);
  DecodeStep step{.consumed = in.size() - stream_.avail_in, .produced = out.size() - stream_.avail_out};
  if (ret == LZMA_STREAM_END) {
    ended_ = true;
    step.finished = true;
    return step;
  }
  // No progress possible: the reader decides whether the input ended early.
  if (ret == LZMA_OK || ret == LZMA_BUF_ERROR) return step;
  return std::unexpected(lzma_error(format_, ret));
}

}  // namespace codec_detail

}  // namespace brosk
