#include "formats/rar/rar29_ppm.hpp"

namespace brosk::rar {

// The variant H model is the codec layer's; until it is there, PPMd blocks are refused clearly.
struct Rar29Ppm::Impl {};

Rar29Ppm::Rar29Ppm() = default;
Rar29Ppm::~Rar29Ppm() = default;

RarResult<void> Rar29Ppm::start_block(BitInput&, int&, std::uint64_t) {
  return rar_damaged("the entry uses PPMd compression, which this reader does not decode yet");
}

int Rar29Ppm::decode(BitInput&) { return -1; }

}  // namespace brosk::rar
