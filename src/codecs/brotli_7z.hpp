// The Brotli coder of 7z archives (method 04F71102). Writers store either one plain Brotli stream or,
// when they compress in parallel, a sequence of frames: a 16-byte header (the skippable-frame magic
// 0x184D2A50, the header's remaining size 8, the compressed size, "BR" and a size hint, little-endian)
// followed by one Brotli stream of exactly that compressed size.
#pragma once

#include <memory>

#include "core/io.hpp"

namespace brosk {

// A reader of the decoded bytes; the form is told from the first four bytes. Errors of the source pass
// through unchanged; data that end inside a stream or a frame give UnexpectedEof; damaged streams, bad
// frame headers, a frame whose stream ends before or after its stated size, and bytes after a plain
// stream give InvalidData ("brotli: ..."). The decoder's window is the format's standard one (at most
// 16 MiB). Not safe for concurrent use.
std::unique_ptr<Reader> make_brotli_7z_decoder(std::unique_ptr<Reader> source);

}  // namespace brosk
