// Reading a whole TAR archive through TarReader for the tests: every entry as seen, and the error that
// ended the walk, if any.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "formats/tar/tar_reader.hpp"

namespace brosk::test {

struct SeenEntry {
  std::string path;
  TarEntryKind kind = TarEntryKind::Other;
  std::uint8_t type = 0;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> mtime;
  std::string data;  // what data() gave, when the walk read it
};

struct TarWalk {
  std::vector<SeenEntry> entries;
  std::optional<IoError> error;
};

enum class DataMode {
  Read,     // read every entry's data in small pieces
  Skip,     // never touch data(): next() passes over it
  Trickle,  // read data, with a source that hands out at most 7 bytes per read
};

// A source that gives at most `step` bytes per read.
class TrickleReader final : public Reader {
 public:
  TrickleReader(Reader& inner, std::size_t step) : inner_(inner), step_(step) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    return inner_.read(buf.first(std::min(buf.size(), step_)));
  }

 private:
  Reader& inner_;
  std::size_t step_;
};

inline TarWalk walk_tar(Reader& source, DataMode mode) {
  TarWalk walk;
  TarReader reader(source);
  for (;;) {
    auto next = reader.next();
    if (!next) {
      walk.error = next.error();
      return walk;
    }
    if (!*next) return walk;
    SeenEntry seen{(*next)->path, (*next)->kind, (*next)->type, (*next)->size, (*next)->mtime, {}};
    if (mode != DataMode::Skip) {
      std::uint8_t piece[777];
      for (;;) {
        auto n = reader.data().read(piece);
        if (!n) {
          walk.entries.push_back(std::move(seen));
          walk.error = n.error();
          return walk;
        }
        if (*n == 0) break;
        seen.data.append(reinterpret_cast<const char*>(piece), *n);
      }
    }
    walk.entries.push_back(std::move(seen));
  }
}

inline TarWalk walk_tar(std::span<const std::uint8_t> bytes, DataMode mode) {
  MemoryReader memory(bytes);
  if (mode != DataMode::Trickle) return walk_tar(memory, mode);
  TrickleReader trickle(memory, 7);
  return walk_tar(trickle, mode);
}

}  // namespace brosk::test
