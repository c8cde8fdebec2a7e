/*
 * Makes temporary files and directories under names built from the process id and a shared
 * counter, and ties each one to a guard that deletes it. Creation itself decides whether a name is
 * free, so there is no gap between a check and the use of the name. Once the item has been moved
 * into place, the guard must be dismissed.
 */
#include "extract/temp_dir.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>

#include "platform/fs.hpp"
#include "extract/free_name.hpp"

namespace brosk {
namespace {

std::atomic<std::uint64_t> temp_sequence{0};

// Taken names in a row after which creation gives up; far more than any honest clash produces.
constexpr int max_taken_names = 1000;

// Only a taken name leads to another attempt; any other error returns at once. The return type
// comes from create because the two returns differ in type.
template <class Create>
auto create_at_temp_name(const std::filesystem::path& folder, std::string_view extension, Create create)
    -> decltype(create(folder)) {
  for (int attempt = 0; attempt < max_taken_names; ++attempt) {
    const std::filesystem::path path = temp_path_in(folder, extension);
    auto made = create(path);
    if (made || made.error().kind() != IoErrorKind::AlreadyExists) return made;
  }
  return io_fail(no_free_name_error());
}

}  // namespace

std::filesystem::path temp_path_in(const std::filesystem::path& folder, std::string_view extension) {
  // Relaxed order is enough: the atomic add alone keeps the numbers distinct, and no other data
  // depends on it.
  const std::uint64_t n = temp_sequence.fetch_add(1, std::memory_order_relaxed);
  return folder / fmt::format("~brosk-{}-{}.{}", process_id(), n, extension);
}

TempDirGuard::~TempDirGuard() { remove_temp_dir(*this); }

TempDirGuard& TempDirGuard::operator=(TempDirGuard&& other) noexcept {
  if (this != &other) {
    remove_temp_dir(*this);
    // A moved-from optional would still hold a value, so the exchange is what disarms the other
    // guard.
    path_ = std::exchange(other.path_, std::nullopt);
  }
  return *this;
}

void remove_temp_dir(TempDirGuard& guard) {
  if (!guard.path_) return;
  const std::filesystem::path path = std::move(*guard.path_);
  guard.path_.reset();
  // remove_tree looks at the item itself: a link at the name is deleted, never followed.
  (void)remove_tree(path);
}

std::optional<std::filesystem::path> dismiss_temp_dir_guard(TempDirGuard& guard) {
  return std::exchange(guard.path_, std::nullopt);
}

IoResult<TempDirGuard> create_temp_dir_in(const std::filesystem::path& folder) {
  return create_at_temp_name(folder, "dir", [](const std::filesystem::path& path) -> IoResult<TempDirGuard> {
    BROSK_TRY(create_new_directory(path));
    // The guard is made only after creation succeeded; armed earlier, it would delete the item
    // that already held a taken name.
    return TempDirGuard(path);
  });
}

IoResult<TempFile> create_temp_file_in(const std::filesystem::path& folder, std::string_view extension) {
  return create_at_temp_name(folder, extension, [](const std::filesystem::path& path) -> IoResult<TempFile> {
    auto file = File::create_new(path);
    if (!file) return std::unexpected(std::move(file).error());
    return TempFile{TempDirGuard(path), std::move(*file)};
  });
}

}  // namespace brosk
