// The reader a decoder draws its compressed bytes from.
#pragma once

#include <concepts>
#include <memory>

#include "core/io.hpp"

namespace brosk {

// Borrowed (the caller keeps it alive, and leaves it alone, while the decoder lives) or owned (released
// together with the decoder).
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

}  // namespace brosk
