/*
 * Walks the directory tree of an image with an explicit stack instead of recursion and writes what
 * it finds. find_iso_root picks the root and the kind of names, which then holds for the whole
 * walk. A popped folder's records are loaded whole, the folder is made unless it only holds
 * relocated ones, its files are written at once and its subfolders are pushed for later. Loading
 * first matters because directory reads, Rock Ridge continuations and, without positioned reads,
 * file data all seek the same reader.
 */
#include "formats/iso9660/extract_iso.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "extract/entry_output.hpp"
#include "core/bytes.hpp"
#include "formats/iso9660/iso_directory.hpp"
#include "formats/iso9660/iso_extent_reader.hpp"
#include "formats/iso9660/iso_volume.hpp"

namespace brosk {
namespace {

constexpr unsigned max_depth = 64;
// 64 MiB, tested before the buffer is allocated: a record's 32-bit length could otherwise ask for
// nearly 4 GiB.
constexpr std::uint64_t max_directory = 64ULL << 20;

struct PendingDir {
  std::string path;  // "/"-separated, empty for the root
  std::uint32_t sector = 0;
  std::optional<std::uint32_t> length;  // nothing for a relocated folder: its own "." record says
  unsigned depth = 0;
};

IoResult<std::vector<std::uint8_t>> read_at(SeekReader& image, std::uint64_t offset, std::size_t length) {
  BROSK_TRY(image.seek(offset));
  std::vector<std::uint8_t> bytes(length);
  BROSK_TRY(read_exact(image, bytes));
  return bytes;
}

// The length of the directory whose records start at `sector`, from its first record (itself).
IoResult<std::uint32_t> directory_length(SeekReader& image, std::uint32_t sector) {
  // 34 bytes are the shortest record, 33 fixed ones and a one-byte identifier, and cover the
  // length field at offset 10.
  auto first = read_at(image, std::uint64_t{sector} * iso_sector_size, 34);
  if (!first) return std::unexpected(std::move(first).error());
  if ((*first)[0] < 34) return std::unexpected(iso_error(TextPair{"пошкоджений запис каталогу", "damaged directory record"}));
  return load_le32(*first, 10);
}

class IsoWalk {
 public:
  IsoWalk(SeekReader& input, const PositionedReader* direct, const ExtractRequest& request, JobProgress& progress,
          bool joliet)
      : input_(input), progress_(progress), joliet_(joliet), output_(request, progress) {
    direct_.reads = direct;
    // Positioned reads straight from the image file: the system can copy its stored data itself.
    direct_.stored = dynamic_cast<const File*>(direct);
    // The flag belongs to the walk, so one refused copy turns stored blocks off for every later
    // file. direct_ keeps its address, so a walk must not be copied or moved.
    direct_.refused = &copy_refused_;
  }

  IoResult<void> run(const IsoRoot& root) {
    stack_.push_back({"", root.sector, root.length, 0});
    while (!stack_.empty()) {
      // Moved out before the pop, since visit pushes onto stack_ and a reference into it could
      // dangle. The folder pushed last is visited first.
      PendingDir dir = std::move(stack_.back());
      stack_.pop_back();
      BROSK_TRY(visit(dir));
    }
    return {};
  }

 private:
  // A folder is made when its turn comes, so that the relocation folder, whose every record is a
  // relocated folder read at its real place, is never made.
  IoResult<void> visit(const PendingDir& dir) {
    // Ends loops in the tree: a sector already read, or a depth of 65 and more, gives an empty
    // folder. The depth is tested first, so a folder that is too deep does not mark its sector as
    // visited, and a shorter path can still read it.
    if (dir.depth > max_depth || !visited_.insert(dir.sector).second) return make_folder(dir.path);
    std::uint32_t length = 0;
    if (dir.length) {
      length = *dir.length;
    } else {
      auto found = directory_length(input(), dir.sector);
      if (!found) return std::unexpected(std::move(found).error());
      length = *found;
    }
    if (length > max_directory) return std::unexpected(iso_error(TextPair{"завеликий каталог", "directory is too large"}));
    auto bytes = read_at(input(), std::uint64_t{dir.sector} * iso_sector_size, length);
    if (!bytes) return std::unexpected(std::move(bytes).error());
    auto entries = read_iso_directory(*bytes, joliet_, [this](std::uint32_t sector, std::uint32_t offset,
                                                              std::uint32_t size) {
      return read_at(input(), std::uint64_t{sector} * iso_sector_size + offset, size);
    });
    if (!entries) return std::unexpected(std::move(entries).error());

    // all_of is true for no entries at all, so the first test keeps an ordinary empty folder from
    // being taken for the relocation folder.
    const bool relocation_folder =
        !entries->empty() && std::all_of(entries->begin(), entries->end(), [](const IsoEntry& e) { return e.relocated; });
    if (!relocation_folder) BROSK_TRY(make_folder(dir.path));
    for (IsoEntry& entry : *entries) {
      if (entry.name.empty() || entry.relocated) continue;
      std::string path = dir.path.empty() ? entry.name : fmt::format("{}/{}", dir.path, entry.name);
      // Tested before is_dir, because the real place comes from the link and this record's own
      // extent is not used.
      if (entry.child_link) {
        stack_.push_back({std::move(path), *entry.child_link, std::nullopt, dir.depth + 1});
      } else if (entry.is_dir) {
        stack_.push_back({std::move(path), entry.extents.front().sector, entry.extents.front().length, dir.depth + 1});
      } else {
        // A new reader for each file starts its output position at zero, which the page alignment
        // test in stored_block counts on.
        IsoExtentReader data(input(), direct_, progress_, std::move(entry.extents));
        auto written = write_entry_file(output_, path, entry.time, data);
        if (!written) return std::unexpected(std::move(written).error());
      }
    }
    return {};
  }

  IoResult<void> make_folder(const std::string& path) {
    if (path.empty()) return {};
    return create_entry_dir(output_, path);
  }

  SeekReader& input() { return input_; }

  SeekReader& input_;
  IsoExtentReader::Direct direct_;
  bool copy_refused_ = false;
  JobProgress& progress_;
  bool joliet_;
  EntryOutput output_;
  std::vector<PendingDir> stack_;
  std::unordered_set<std::uint32_t> visited_;
};

}  // namespace

std::expected<void, ArchiveError> extract_iso(SeekReader& input, const PositionedReader* direct,
                                              const ExtractRequest& request, ExtractGuard&, JobProgress& progress) {
  auto root = find_iso_root(input);
  if (!root) return std::unexpected(map_io_error(std::move(root).error()));
  IsoWalk walk(input, direct, request, progress, root->joliet);
  if (auto done = walk.run(*root); !done) return std::unexpected(map_io_error(std::move(done).error()));
  return {};
}

}  // namespace brosk
