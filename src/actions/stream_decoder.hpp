// Stream decoders: one factory that turns a compressed byte source (gzip, bzip2, xz, raw LZMA, lzip,
// zstd, LZ4 frames) into a reader of the decoded bytes. Used to look inside a file while detecting its
// kind, and to decode TAR archives and single compressed files during extraction.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "actions/archive_kind.hpp"
#include "core/io.hpp"

namespace brosk {

// The reader a decoder draws its compressed bytes from: borrowed (the caller keeps it alive, and leaves
// it alone, while the decoder lives) or owned (released together with the decoder).
class DecoderSource {
 public:
  DecoderSource(Reader& borrowed) : reader_(&borrowed) {}  // NOLINT: implicit on purpose
  template <std::derived_from<Reader> R>
  DecoderSource(std::unique_ptr<R> owned) : owned_(std::move(owned)), reader_(owned_.get()) {}  // NOLINT
  Reader& reader() { return *reader_; }

 private:
  std::unique_ptr<Reader> owned_;
  Reader* reader_;
};

// A reader of the decoded bytes of `source`, compressed as `kind`. Concatenated gzip members, bzip2,
// xz, lzip and zstd streams and LZ4 frames decode as one stream. The source's errors come out unchanged
// (a cancellation stays recognisable); data that ends before its stream does is UnexpectedEof; corrupt
// data and failed checks are InvalidData with the decoder's text. Creation fails only for raw LZMA (a
// bad or cut-short 13-byte header), for zstd when no context can be made, and for StreamKind::None
// (InvalidInput). An owned source is released on failure. Not safe for concurrent use.
IoResult<std::unique_ptr<Reader>> open_stream_decoder(StreamKind kind, DecoderSource source);

// Fills `buffer` from `decoder` until it is full or the decoder reports the end; returns the count.
// Interrupted reads are retried; any other error is returned. The decoder is released afterwards.
IoResult<std::size_t> read_prefix(std::span<std::uint8_t> buffer, std::unique_ptr<Reader> decoder);

}  // namespace brosk
