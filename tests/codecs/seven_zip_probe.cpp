/*
 * Walks the plain header of a 7z archive and records where each pack stream lies and how the
 * coders of each folder are wired, so that a test can feed one coder its exact input. parse()
 * reads the fixed start of the file, then moves a Cursor strictly forward through the header;
 * read_folder() takes over for each folder, and fields must be read in file order even when
 * unused. Anything unexpected throws, and probe_7z() turns that into a test failure.
 */
#include "codecs/seven_zip_probe.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/test_support.hpp"

namespace brosk::test {
namespace {

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint8_t byte() {
    if (pos_ >= data_.size()) throw std::out_of_range("7z header ends early");
    return data_[pos_++];
  }
  // The leading one bits of the first byte say how many bytes follow, lowest first; its remaining
  // bits are the top of the value. For 81 02 (hex) the first round stores 0x02, the second finds
  // bit 0x40 clear and adds (0x81 & 0x3F) << 8, giving 0x102 = 258.
  std::uint64_t number() {
    const std::uint8_t first = byte();
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & (0x80 >> i)) == 0) return value | (std::uint64_t{first & ((1u << (7 - i)) - 1)} << (8 * i));
      value |= std::uint64_t{byte()} << (8 * i);
    }
    return value;
  }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(byte());
    return out;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

ProbeFolder read_folder(Cursor& in) {
  ProbeFolder folder;
  const std::uint64_t coders = in.number();
  unsigned total_in = 0, total_out = 0;
  for (std::uint64_t i = 0; i < coders; ++i) {
    const std::uint8_t flags = in.byte();
    ProbeCoder coder;
    coder.id = in.bytes(flags & 0x0F);
    // Without this flag the coder keeps the defaults of one input and one output.
    if ((flags & 0x10) != 0) {
      coder.inputs = static_cast<unsigned>(in.number());
      coder.outputs = static_cast<unsigned>(in.number());
    }
    if ((flags & 0x20) != 0) coder.properties = in.bytes(in.number());
    total_in += coder.inputs;
    total_out += coder.outputs;
    folder.coders.push_back(coder);
  }
  // Every output but the final one feeds another coder. Writing i + 1 on the left avoids wrapping
  // around when total_out is 0.
  for (unsigned i = 0; i + 1 < total_out; ++i) {
    // Read in its own statement, because two number() calls among the arguments of one call would
    // run in unspecified order.
    const std::uint64_t input = in.number();
    folder.bindings.emplace_back(input, in.number());
  }
  const unsigned packed = total_in - (total_out - 1);
  // A single pack stream is not named in the header, so it is the one input no binding mentions.
  // With two simple coders and binding (0, 1), input 0 is bound and input 1 is packed.
  if (packed == 1) {
    for (unsigned i = 0; i < total_in; ++i) {
      bool bound = false;
      for (const auto& b : folder.bindings) bound = bound || b.first == i;
      if (!bound) folder.packed_inputs.push_back(i);
    }
  } else {
    for (unsigned i = 0; i < packed; ++i) folder.packed_inputs.push_back(in.number());
  }
  return folder;
}

void parse(ProbeArchive& archive) {
  const auto& b = archive.bytes;
  if (b.size() < 32) throw std::out_of_range("not a 7z archive");
  // Header and pack offsets both count from the end of the 32-byte start header.
  const std::uint64_t header_at = 32 + le64(b, 12);
  Cursor in(std::span<const std::uint8_t>(b).subspan(header_at, le64(b, 20)));
  if (in.byte() != 0x01) throw std::out_of_range("compressed headers are not probed");
  if (in.byte() != 0x04) throw std::out_of_range("no streams");
  for (std::uint8_t id = in.byte(); id != 0x00; id = in.byte()) {
    if (id == 0x06) {
      std::uint64_t offset = 32 + in.number();
      const std::uint64_t count = in.number();
      for (std::uint8_t pid = in.byte(); pid != 0x00; pid = in.byte()) {
        if (pid != 0x09) throw std::out_of_range("pack digests are not probed");
        for (std::uint64_t i = 0; i < count; ++i) {
          archive.pack_offsets.push_back(offset);
          archive.pack_sizes.push_back(in.number());
          offset += archive.pack_sizes.back();
        }
      }
    } else if (id == 0x07) {
      if (in.byte() != 0x0B) throw std::out_of_range("no folders");
      const std::uint64_t count = in.number();
      if (in.byte() != 0) throw std::out_of_range("external folders");
      // Pack streams are numbered across all folders: after a folder with 4 packed inputs, the
      // next one starts at 4.
      std::size_t pack = 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        archive.folders.push_back(read_folder(in));
        archive.folders.back().first_pack_stream = pack;
        pack += archive.folders.back().packed_inputs.size();
      }
      if (in.byte() != 0x0C) throw std::out_of_range("no unpack sizes");
      // The sizes follow only after the last folder, in folder, coder and output order, hence the
      // second pass.
      for (auto& folder : archive.folders) {
        for (const auto& coder : folder.coders) {
          for (unsigned o = 0; o < coder.outputs; ++o) folder.unpack_sizes.push_back(in.number());
        }
      }
      return;  // the rest (digests, substreams, names) is not needed
    } else {
      throw std::out_of_range("unexpected streams property");
    }
  }
}

}  // namespace

ProbeArchive probe_7z(const std::filesystem::path& path) {
  ProbeArchive archive;
  archive.bytes = read_file(path);
  try {
    parse(archive);
  } catch (const std::exception& e) {
    ADD_FAILURE() << path << ": " << e.what();
    // Partly parsed data is dropped, so callers see an archive without folders.
    return {};
  }
  return archive;
}

std::span<const std::uint8_t> packed_input(const ProbeArchive& archive, const ProbeFolder& folder, unsigned coder,
                                           unsigned input) {
  // Inputs are numbered through the coders in order. With coders of 1 and 4 inputs, input 2 of
  // coder 1 is number 3. Its place in packed_inputs is also its offset from the folder's first
  // pack stream.
  unsigned index = 0;
  for (unsigned c = 0; c < coder; ++c) index += folder.coders[c].inputs;
  index += input;
  for (std::size_t i = 0; i < folder.packed_inputs.size(); ++i) {
    if (folder.packed_inputs[i] == index) return archive.pack_stream(folder.first_pack_stream + i);
  }
  throw std::out_of_range("input is bound to another coder");
}

}  // namespace brosk::test
