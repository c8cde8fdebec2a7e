#include "extract/dir_cache.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "platform/fs.hpp"
#include "platform/random.hpp"
#include "extract/free_name.hpp"

namespace brosk {
namespace {

// SipHash-1-3 state over a byte stream.
class SipHasher {
 public:
  SipHasher(std::uint64_t k0, std::uint64_t k1)
      : v0_(k0 ^ 0x736f6d6570736575ULL), v1_(k1 ^ 0x646f72616e646f6dULL), v2_(k0 ^ 0x6c7967656e657261ULL),
        v3_(k1 ^ 0x7465646279746573ULL) {}

  void update(std::string_view bytes) {
    for (char c : bytes) {
      tail_ |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * (length_ % 8));
      if (++length_ % 8 == 0) {
        compress(tail_);
        tail_ = 0;
      }
    }
  }

  std::uint64_t finish() {
    compress(tail_ | (length_ << 56));
    v2_ ^= 0xff;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13) ^ v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17) ^ v2_;
    v2_ = std::rotl(v2_, 32);
  }
  void compress(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

KeyedPathHash::KeyedPathHash() {
  std::array<std::uint8_t, 16> key{};
  // Without the system's random source the table still works; it only loses its protection.
  (void)random_bytes(key);
  std::memcpy(&k0_, key.data(), 8);
  std::memcpy(&k1_, key.data() + 8, 8);
}

std::size_t KeyedPathHash::operator()(const std::filesystem::path& path) const {
  SipHasher hasher(k0_, k1_);
  // Component by component, as path equality compares.
  for (const auto& part : path) {
    hasher.update(part.native());
    hasher.update(std::string_view("\0", 1));
  }
  return static_cast<std::size_t>(hasher.finish());
}

DirCache::DirCache(std::filesystem::path root) : root_(std::move(root)) {}

IoResult<std::filesystem::path> DirCache::ensure_dir(const std::filesystem::path& rel) {
  std::lock_guard lock(mutex_);
  return ensure_dir_locked(rel);
}

IoResult<std::filesystem::path> DirCache::ensure_dir_locked(const std::filesystem::path& rel) {
  if (rel.empty()) return root_;
  if (auto found = folders_.find(rel); found != folders_.end()) return found->second;

  // Down from the root one component at a time: an entry name of thousands of components then costs
  // neither a stack frame nor a copy of the name per level, and the walk ends at the first folder that
  // cannot be made (at the latest where the path grows too long for the system). Every folder recorded
  // has its parents recorded, so the first prefix not in the map is the first one to make.
  std::filesystem::path prefix;
  std::filesystem::path folder = root_;
  for (const auto& part : rel) {
    prefix /= part;
    if (auto found = folders_.find(prefix); found != folders_.end()) {
      folder = found->second;
      continue;
    }
    const std::string name = part.string();
    std::filesystem::path made = folder / name;
    // Nearly always nothing is there yet: the creation itself tells, and only a name in use is looked at.
    if (auto created = create_new_directory(made); !created) {
      if (created.error().kind() != IoErrorKind::AlreadyExists) return std::unexpected(std::move(created).error());
      const auto existing = symlink_metadata(made);
      if (!existing) {
        BROSK_TRY(create_new_directory(made));
        made_.insert(made);
      } else if (existing->type != FileType::Directory) {
        // A file, a link or anything else keeps its name; the folder goes beside it.
        made = free_name_in(folder, name, true);
        BROSK_TRY(create_new_directory(made));
        made_.insert(made);
      }
    } else {
      made_.insert(made);
    }
    folders_.insert_or_assign(prefix, made);
    folder = std::move(made);
  }
  return folder;
}

IoResult<std::filesystem::path> DirCache::resolve_output_file(const std::filesystem::path& rel) {
  std::lock_guard lock(mutex_);
  auto folder = ensure_dir_locked(rel.parent_path());
  if (!folder) return folder;
  const std::string name = rel.filename().string();
  std::filesystem::path candidate = *folder / name;
  const auto existing = symlink_metadata(candidate);
  if (!existing || existing->type == FileType::Regular) return candidate;
  return free_name_in(*folder, name, false);
}

std::optional<std::filesystem::path> DirCache::first_unknown(const std::filesystem::path& rel) {
  std::lock_guard lock(mutex_);
  if (rel.empty() || folders_.contains(rel)) return std::nullopt;
  std::filesystem::path prefix;
  std::filesystem::path folder = root_;
  for (const auto& part : rel) {
    prefix /= part;
    auto found = folders_.find(prefix);
    if (found == folders_.end()) return folder / part;
    folder = found->second;
  }
  return std::nullopt;
}

bool DirCache::made(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  return made_.contains(folder);
}

}  // namespace brosk
