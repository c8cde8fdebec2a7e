#include "platform/registry.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/file.hpp"
#include "platform/os_error.hpp"
#include "platform/registry_hive.hpp"
#include "platform/xdg_folders.hpp"

namespace brosk {

using registry_detail::RegNode;

namespace {

// -1: follow the environment; 0 and 1: set by a test.
std::atomic<int> elevated_switch{-1};

std::mutex failure_mutex;
std::optional<RegWriteFailure> injected_failure;

// The failure a test asked for, for a change to the key at path.
IoResult<void> injected(RegHive hive, std::string_view path) {
  const std::lock_guard lock(failure_mutex);
  if (!injected_failure || injected_failure->hive != hive) return {};
  const std::string below = registry_detail::fold_name(injected_failure->path);
  const std::string key = registry_detail::fold_name(path);
  if (key.starts_with(below) && (key.size() == below.size() || below.empty() || key[below.size()] == '\\'))
    return os_fail(EIO);
  return {};
}

// A hive file larger than this is not one we wrote; refuse it rather than read it whole.
constexpr std::uint64_t max_hive_size = 256u << 20;

std::string_view hive_stem(RegHive hive) {
  return hive == RegHive::LocalMachine ? "local_machine" : "current_user";
}

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string join_key_path(std::string_view base, std::string_view relative) {
  if (base.empty()) return std::string(relative);
  if (relative.empty()) return std::string(base);
  std::string joined(base);
  joined += '\\';
  joined += relative;
  return joined;
}

IoResult<void> make_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return last_os_fail();
  }
  return {};
}

// The hive as its file holds it; no file is an empty hive.
IoResult<RegNode> load_hive(const std::filesystem::path& file_path) {
  auto file = File::open_read(file_path);
  if (!file) {
    if (file.error().os_code() == ENOENT) return RegNode{};
    return std::unexpected(std::move(file).error());
  }
  auto length = file->length();
  if (!length) return std::unexpected(std::move(length).error());
  if (*length > max_hive_size)
    return io_fail(IoErrorKind::InvalidData, file_path.string() + ": the registry hive file is damaged: too large");
  std::string text(static_cast<std::size_t>(*length), '\0');
  auto got = read_full(*file, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  if (!got) return std::unexpected(std::move(got).error());
  text.resize(*got);
  auto root = registry_detail::parse_hive(text);
  // Name the file, so that whoever reads the message knows which one to look at.
  if (!root) return io_fail(root.error().kind(), file_path.string() + ": " + root.error().message());
  return root;
}

// An exclusive lock on a hive's lock file, held until destruction. The lock file is never replaced, so the
// lock stays meaningful while the hive file itself is renamed over.
class HiveLock {
 public:
  static IoResult<HiveLock> take(const std::filesystem::path& lock_path) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return last_os_fail();
    HiveLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) return last_os_fail();
    return lock;
  }
  HiveLock(HiveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  HiveLock& operator=(HiveLock&&) = delete;
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  explicit HiveLock(int fd) : fd_(fd) {}
  int fd_;
};

// Writes the hive into a temporary file and renames it over the hive file. Runs under the hive lock, so
// the one temporary name is ours; a leftover from a crashed writer is removed first.
IoResult<void> store_hive(const std::filesystem::path& folder, RegHive hive, const RegNode& root) {
  const std::filesystem::path target = folder / (std::string(hive_stem(hive)) + ".hive");
  const std::filesystem::path temp = folder / (std::string(hive_stem(hive)) + ".tmp");
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return last_os_fail();
  const std::string text = registry_detail::serialize_hive(root);
  auto written = [&]() -> IoResult<void> {
    auto file = File::create_new(temp, 0600);
    if (!file) return std::unexpected(std::move(file).error());
    BROSK_TRY(write_all(*file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    BROSK_TRY(file->sync());
    BROSK_TRY(file->close());
    if (::rename(temp.c_str(), target.c_str()) != 0) return last_os_fail();
    return {};
  }();
  if (!written) ::unlink(temp.c_str());
  return written;
}

template <class T>
IoResult<T> read_hive(RegHive hive, const std::function<IoResult<T>(RegNode&)>& read) {
  auto folder = registry_folder();
  if (!folder) return std::unexpected(std::move(folder).error());
  auto root = load_hive(*folder / (std::string(hive_stem(hive)) + ".hive"));
  if (!root) return std::unexpected(std::move(root).error());
  return read(*root);
}

// Read-modify-write of a hive under its lock. `change` returns whether it changed anything; an unchanged
// hive is not rewritten.
IoResult<void> change_hive(RegHive hive, const std::function<IoResult<bool>(RegNode&)>& change) {
  if (hive == RegHive::LocalMachine && !registry_elevated()) return os_fail(EACCES);
  auto folder = registry_folder();
  if (!folder) return std::unexpected(std::move(folder).error());
  BROSK_TRY(make_folders(*folder));
  auto lock = HiveLock::take(*folder / (std::string(hive_stem(hive)) + ".lock"));
  if (!lock) return std::unexpected(std::move(lock).error());
  auto root = load_hive(*folder / (std::string(hive_stem(hive)) + ".hive"));
  if (!root) return std::unexpected(std::move(root).error());
  auto changed = change(*root);
  if (!changed) return std::unexpected(std::move(changed).error());
  if (!*changed) return {};
  return store_hive(*folder, hive, *root);
}

IoResult<RegNode*> find_key(RegNode& root, std::string_view path) {
  auto names = registry_detail::split_key_path(path);
  if (!names) return std::unexpected(std::move(names).error());
  RegNode* node = &root;
  for (const std::string_view name : *names) {
    node = node->subkey(name);
    if (node == nullptr) return os_fail(ENOENT);
  }
  return node;
}

}  // namespace

IoResult<std::filesystem::path> registry_folder() {
  if (const std::string root = env_or_empty("BROSK_ROOT"); !root.empty())
    return std::filesystem::path(root) / "registry";
  auto config = xdg_config_home();
  if (!config) return std::unexpected(std::move(config).error());
  return *config / "brosk" / "registry";
}

bool registry_elevated() {
  const int state = elevated_switch.load(std::memory_order_relaxed);
  if (state >= 0) return state == 1;
  if (env_or_empty("BROSK_ROOT").empty()) return ::geteuid() == 0;
  return env_or_empty("BROSK_ELEVATED") == "1";
}

void set_registry_write_failure_for_testing(std::optional<RegWriteFailure> failure) {
  const std::lock_guard lock(failure_mutex);
  injected_failure = std::move(failure);
}

void set_registry_elevated(std::optional<bool> elevated) {
  elevated_switch.store(elevated ? (*elevated ? 1 : 0) : -1, std::memory_order_relaxed);
}

IoResult<RegKey> RegKey::create(RegHive hive, std::string_view path) {
  BROSK_TRY(injected(hive, path));
  auto names = registry_detail::split_key_path(path);
  if (!names) return std::unexpected(std::move(names).error());
  BROSK_TRY(change_hive(hive, [&](RegNode& root) -> IoResult<bool> {
    bool changed = false;
    RegNode* node = &root;
    for (const std::string_view name : *names) {
      RegNode* next = node->subkey(name);
      if (next == nullptr) {
        auto child = std::make_unique<RegNode>();
        child->name = std::string(name);
        next = child.get();
        node->subkeys.emplace(registry_detail::fold_name(name), std::move(child));
        changed = true;
      }
      node = next;
    }
    return changed;
  }));
  return RegKey(hive, std::string(path));
}

IoResult<RegKey> RegKey::open(RegHive hive, std::string_view path) {
  BROSK_TRY(read_hive<RegNode*>(hive, [&](RegNode& root) { return find_key(root, path); }));
  return RegKey(hive, std::string(path));
}

IoResult<void> RegKey::delete_tree(RegHive hive, std::string_view path) {
  auto names = registry_detail::split_key_path(path);
  if (!names) return std::unexpected(std::move(names).error());
  if (names->empty()) return io_fail(IoErrorKind::InvalidInput, "the root of a registry hive cannot be deleted");
  BROSK_TRY(injected(hive, path));
  return change_hive(hive, [&](RegNode& root) -> IoResult<bool> {
    RegNode* parent = &root;
    for (std::size_t i = 0; i + 1 < names->size(); ++i) {
      parent = parent->subkey((*names)[i]);
      if (parent == nullptr) return os_fail(ENOENT);
    }
    if (parent->subkeys.erase(registry_detail::fold_name(names->back())) == 0) return os_fail(ENOENT);
    return true;
  });
}

IoResult<RegKey> open_classes_root_key(std::string_view path) {
  const std::string classes_path = join_key_path("Software\\Classes", path);
  auto user = RegKey::open(RegHive::CurrentUser, classes_path);
  if (user || user.error().os_code() != ENOENT) return user;
  return RegKey::open(RegHive::LocalMachine, classes_path);
}

IoResult<RegKey> RegKey::create_subkey(std::string_view path) const {
  return create(hive_, join_key_path(path_, path));
}

IoResult<RegKey> RegKey::open_subkey(std::string_view path) const {
  return open(hive_, join_key_path(path_, path));
}

IoResult<RegValue> RegKey::value(std::string_view name) const {
  return read_hive<RegValue>(hive_, [&](RegNode& root) -> IoResult<RegValue> {
    auto node = find_key(root, path_);
    if (!node) return std::unexpected(std::move(node).error());
    const RegNamedValue* found = (*node)->find_value(name);
    if (found == nullptr) return os_fail(ENOENT);
    return found->value;
  });
}

IoResult<void> RegKey::set_value(std::string_view name, const RegValue& value) const {
  BROSK_TRY(injected(hive_, path_));
  return change_hive(hive_, [&](RegNode& root) -> IoResult<bool> {
    auto node = find_key(root, path_);
    if (!node) return std::unexpected(std::move(node).error());
    if (RegNamedValue* existing = (*node)->find_value(name)) {
      if (existing->value == value) return false;
      existing->value = value;
    } else {
      (*node)->values.push_back({std::string(name), value});
    }
    return true;
  });
}

IoResult<void> RegKey::delete_value(std::string_view name) const {
  BROSK_TRY(injected(hive_, path_));
  return change_hive(hive_, [&](RegNode& root) -> IoResult<bool> {
    auto node = find_key(root, path_);
    if (!node) return std::unexpected(std::move(node).error());
    auto& values = (*node)->values;
    const std::string folded = registry_detail::fold_name(name);
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (registry_detail::fold_name(it->name) == folded) {
        values.erase(it);
        return true;
      }
    }
    return os_fail(ENOENT);
  });
}

IoResult<std::vector<std::string>> RegKey::subkey_names() const {
  return read_hive<std::vector<std::string>>(hive_, [&](RegNode& root) -> IoResult<std::vector<std::string>> {
    auto node = find_key(root, path_);
    if (!node) return std::unexpected(std::move(node).error());
    std::vector<std::string> names;
    for (const auto& [folded, child] : (*node)->subkeys) names.push_back(child->name);
    return names;
  });
}

IoResult<std::vector<RegNamedValue>> RegKey::values() const {
  return read_hive<std::vector<RegNamedValue>>(hive_, [&](RegNode& root) -> IoResult<std::vector<RegNamedValue>> {
    auto node = find_key(root, path_);
    if (!node) return std::unexpected(std::move(node).error());
    return (*node)->values;
  });
}

}  // namespace brosk
