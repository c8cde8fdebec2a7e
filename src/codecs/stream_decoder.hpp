// Stream decoders: one factory that turns a compressed file's bytes (gzip, bzip2, xz, raw LZMA, lzip,
// zstd, LZ4 frames) into a reader of the decoded bytes. Used to look inside a file while detecting its
// kind, and to decode TAR archives and single compressed files during extraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "codecs/decoder_source.hpp"
#include "codecs/stream_kind.hpp"
#include "core/io.hpp"

namespace brosk {

// A reader of the decoded bytes of `source`, compressed as `kind`. Concatenated gzip members, bzip2,
// xz, lzip and zstd streams and LZ4 frames decode as one stream; zstd windows are accepted up to the
// format's 2 GiB. The source's errors come out unchanged (a cancellation stays recognisable); data that
// end before their stream does are UnexpectedEof; corrupt data, failed checks and data after the last
// stream (lzip excepted: its format allows trailing data) are InvalidData with the decoder's text.
// Creation reads nothing and fails only for raw LZMA, whose header it reads ("invalid props byte",
// "dict size too large", "range decoder first byte is not zero": kind Other; cut short: UnexpectedEof;
// more than 4 literal context and position bits: Unsupported), and for StreamKind::None (InvalidInput).
// An owned source is released on failure. Not safe for concurrent use. `input_block`: the compressed
// bytes drawn from the source per read (raw LZMA keeps its own); by default each decoder's own size.
IoResult<std::unique_ptr<Reader>> open_stream_decoder(StreamKind kind, DecoderSource source,
                                                      std::optional<std::size_t> input_block = std::nullopt);

// Fills `buffer` from `decoder` until it is full or the decoder reports the end; returns the count.
// Interrupted reads are retried; any other error is returned. The decoder is released afterwards.
IoResult<std::size_t> read_prefix(std::span<std::uint8_t> buffer, std::unique_ptr<Reader> decoder);

}  // namespace brosk
