// Internal to src/codecs: the step decoders over the compression libraries, behind the public factories
// of raw_decoders.hpp, stream_decoder.hpp and lzma_raw.hpp. A decoder whose library cannot start keeps
// that error and returns it from its first step.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <memory>

#include "codecs/step_decoder.hpp"

namespace brosk {

// bzip2 streams; reset starts the next one.
std::unique_ptr<StepDecoder> make_bzip2_step();

// liblzma, set up by the given call on the decoder's lzma_stream (lzma_stream_decoder, lzma_raw_decoder,
// …); `format` names it in messages. One stream: reset fails.
template <class Setup>
std::unique_ptr<StepDecoder> make_lzma_step(const char* format, Setup&& setup);

// zstd frames; with large windows accepted up to the format's 2 GiB (the library's default stops at
// 128 MiB). Nothing when the library cannot make a context. A frame's end is a finished step.
std::unique_ptr<StepDecoder> make_zstd_step(bool large_windows);

// LZ4 frames with their checksums. A frame's end is a finished step.
std::unique_ptr<StepDecoder> make_lz4_step();

namespace codec_detail {

class LzmaStep final : public StepDecoder {
 public:
  explicit LzmaStep(const char* format) : format_(format) {}
  ~LzmaStep() override { lzma_end(&stream_); }
  LzmaStep(const LzmaStep&) = delete;
  LzmaStep& operator=(const LzmaStep&) = delete;

  lzma_stream& stream() { return stream_; }
  void set_setup_result(lzma_ret ret) { setup_ = ret; }

  IoResult<void> reset() override;
  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool input_ends) override;

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  const char* format_;
  lzma_ret setup_ = LZMA_OK;
  bool ended_ = false;
};

}  // namespace codec_detail

// The error of a liblzma return code, "<format>: …" with the kind its meaning gives.
IoError lzma_error(const char* format, lzma_ret ret);

template <class Setup>
std::unique_ptr<StepDecoder> make_lzma_step(const char* format, Setup&& setup) {
  auto step = std::make_unique<codec_detail::LzmaStep>(format);
  step->set_setup_result(setup(step->stream()));
  return step;
}

}  // namespace brosk
