#include "codecs/block_filters.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/bytes.hpp"

namespace brosk {
namespace {

constexpr std::size_t block_capacity = 1 << 16;

// Restores bytes in place; returns how many leading bytes are final. The rest waits for more input
// (a filter looks a few bytes ahead) and is taken as it is once the source ends.
using BlockFilter = std::size_t (*)(std::uint8_t* data, std::size_t size, std::uint32_t position);

class BlockFilterReader final : public Reader {
 public:
  BlockFilterReader(std::unique_ptr<Reader> source, BlockFilter filter, std::uint32_t start)
      : source_(std::move(source)), filter_(filter), position_(start), buffer_(block_capacity) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    if (failure_) return std::unexpected(*failure_);
    while (ready_ == pos_) {
      if (source_ended_) {
        if (pos_ == end_) return 0;
        ready_ = end_;  // the tail the filter could not look past
        break;
      }
      // Keep the unfinished tail, then read more behind it.
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = ready_ = 0;
      auto n = source_->read(std::span(buffer_).subspan(end_));
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        failure_ = n.error();
        return std::unexpected(std::move(n).error());
      }
      if (*n == 0) {
        source_ended_ = true;
        continue;
      }
      end_ += *n;
      ready_ = filter_(buffer_.data(), end_, position_);
      position_ += static_cast<std::uint32_t>(ready_);
    }
    const std::size_t n = std::min(buf.size(), ready_ - pos_);
    std::memcpy(buf.data(), buffer_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::unique_ptr<Reader> source_;
  BlockFilter filter_;
  std::uint32_t position_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;    // next byte to hand out
  std::size_t ready_ = 0;  // end of the restored bytes
  std::size_t end_ = 0;    // end of the buffered bytes
  bool source_ended_ = false;
  std::optional<IoError> failure_;
};


// True when the AUIPC at hand and the next instruction do not form a pair: the pair needs AUIPC's rd in
// the next instruction's rs1 and a 32-bit next instruction.
bool not_auipc_pair(std::uint32_t auipc, std::uint32_t next) { return (((auipc << 8) ^ (next - 3)) & 0xF8003) != 0; }

// True unless the AUIPC is in the converted form (rd x2, the pair's low opcode bits kept in bits 12-13)
// with an rs1 other than x0 or x2.
bool not_converted_auipc(std::uint32_t auipc, std::uint32_t rs1) {
  return static_cast<std::uint32_t>((auipc - 0x3117) << 18) >= (rs1 & 0x1D);
}

// The encoder turned JAL (rd x1 or x5) targets and AUIPC pairs into absolute addresses; this undoes it.
std::size_t riscv_restore(std::uint8_t* buf, std::size_t size, std::uint32_t position) {
  if (size < 8) return 0;
  const std::size_t last = size - 8;
  std::size_t i = 0;
  for (; i <= last; i += 2) {
    std::uint32_t inst = buf[i];
    if (inst == 0xEF) {
      const std::uint32_t b1 = buf[i + 1];
      if ((b1 & 0x0D) != 0) continue;  // JAL with another destination register
      const std::uint32_t b2 = buf[i + 2];
      const std::uint32_t b3 = buf[i + 3];
      std::uint32_t addr = ((b1 & 0xF0) << 13) | (b2 << 9) | (b3 << 1);
      addr -= position + static_cast<std::uint32_t>(i);
      buf[i + 1] = static_cast<std::uint8_t>((b1 & 0x0F) | ((addr >> 8) & 0xF0));
      buf[i + 2] = static_cast<std::uint8_t>(((addr >> 16) & 0x0F) | ((addr >> 7) & 0x10) | ((addr << 4) & 0xE0));
      buf[i + 3] = static_cast<std::uint8_t>(((addr >> 4) & 0x7F) | ((addr >> 13) & 0x80));
      i += 4 - 2;
    } else if ((inst & 0x7F) == 0x17) {
      inst = load_le32(buf + i);
      std::uint32_t second;
      if ((inst & 0xE80) != 0) {
        // An unconverted pair (the encoder's escape for bytes that looked converted): rebuild as stored.
        second = load_le32(buf + i + 4);
        if (not_auipc_pair(inst, second)) {
          i += 6 - 2;
          continue;
        }
        const std::uint32_t addr = (inst & 0xFFFFF000) + (second >> 20);
        inst = 0x17 | (2 << 7) | (second << 12);
        second = addr;
      } else {
        const std::uint32_t rs1 = inst >> 27;
        if (not_converted_auipc(inst, rs1)) {
          i += 4 - 2;
          continue;
        }
        const std::uint32_t addr = load_be32(buf + i + 4) - (position + static_cast<std::uint32_t>(i));
        second = (inst >> 12) | (addr << 20);
        inst = 0x17 | (rs1 << 7) | ((addr + 0x800) & 0xFFFFF000);
      }
      store_le32(buf + i, inst);
      store_le32(buf + i + 4, second);
      i += 8 - 2;
    }
  }
  return i;
}

std::size_t swap2(std::uint8_t* buf, std::size_t size, std::uint32_t) {
  const std::size_t whole = size & ~std::size_t{1};
  for (std::size_t i = 0; i < whole; i += 2) std::swap(buf[i], buf[i + 1]);
  return whole;
}

std::size_t swap4(std::uint8_t* buf, std::size_t size, std::uint32_t) {
  const std::size_t whole = size & ~std::size_t{3};
  for (std::size_t i = 0; i < whole; i += 4) {
    std::swap(buf[i], buf[i + 3]);
    std::swap(buf[i + 1], buf[i + 2]);
  }
  return whole;
}

}  // namespace

std::unique_ptr<Reader> make_riscv_decoder(std::unique_ptr<Reader> source, std::uint32_t start_offset) {
  return std::make_unique<BlockFilterReader>(std::move(source), riscv_restore, start_offset);
}
std::unique_ptr<Reader> make_swap2_decoder(std::unique_ptr<Reader> source) {
  return std::make_unique<BlockFilterReader>(std::move(source), swap2, 0);
}
std::unique_ptr<Reader> make_swap4_decoder(std::unique_ptr<Reader> source) {
  return std::make_unique<BlockFilterReader>(std::move(source), swap4, 0);
}

}  // namespace brosk
