// The PPMd blocks of RAR 2.9-4.x streams: the block header (order, memory, escape byte) and the
// variant H model with the format's range coder, reading bytes straight from the stream's bit input.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/rar/rar_bits.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

// Not safe for concurrent use.
class Rar29Ppm {
 public:
  Rar29Ppm();
  ~Rar29Ppm();
  // Reads a PPMd block header at the (byte-aligned) input and starts a new model or continues the last
  // one; may change the escape byte. An Other error for damaged parameters, a model larger than
  // memory_cap, or a block that continues a model that was never started.
  RarResult<void> start_block(BitInput& in, int& escape, std::uint64_t memory_cap);
  // The next byte, or -1 when the data cannot come from an encoder (the model must then be started
  // anew by the next block).
  int decode(BitInput& in);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brosk::rar
