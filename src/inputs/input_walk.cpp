#include "inputs/input_walk.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/thread_edge.hpp"
#include "core/utf8.hpp"
#include "platform/system_info.hpp"
#include "platform/threads.hpp"

namespace brosk {

namespace {

// Most listing threads a walk uses, the calling thread included: listing is the kernel's metadata work,
// which stops scaling well before the processors run out.
constexpr unsigned max_walk_threads = 8;

IoResult<void> walk_fault() { return io_fail(IoErrorKind::Other, "the folder walk failed"); }

// One folder of the walk: its records, made by whichever thread listed it, and the folders below it.
struct FolderNode {
  std::filesystem::path path;
  std::string prefix;  // the folder's own entry name
  IoResult<void> listed;
  std::vector<InputEntry> records;    // sorted; a folder's record stands where its contents go
  std::vector<std::size_t> children;  // nodes of the folder records, in their order
};

// Lists the folders of a tree on several threads at once (a tree of thousands of files spends its walk
// in the kernel, one metadata call per entry), then puts the records together in the order of a
// one-folder-at-a-time walk. Folders past a failed one are listed too but never used.
class TreeLister {
 public:
  TreeLister(const std::filesystem::path& folder, const std::string& prefix, const JobProgress& progress)
      : progress_(progress) {
    nodes_.push_back(FolderNode{folder, prefix, {}, {}, {}});
    queue_.push_back(0);
  }

  void run() {
    // Helpers start only while folders wait: a walk of one folder stays on the calling thread.
    std::vector<std::thread> helpers;
    const unsigned limit = std::clamp(processor_count(), 1u, max_walk_threads) - 1;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (queue_.empty()) {
          if (busy_ == 0) break;
          changed_.wait(lock);
          continue;
        }
        if (queue_.size() > 1 && helpers.size() < limit) {
          lock.unlock();
          try {
            helpers.emplace_back([this] { help(); });
          } catch (...) {
            // Without another thread the walk goes on with the ones it has.
          }
          lock.lock();
          continue;
        }
        list_next(lock);
      }
      done_ = true;
    }
    changed_.notify_all();
    for (auto& helper : helpers) helper.join();
  }

  // The records in walk order up to the first folder that failed, and that failure.
  IoResult<void> assemble(std::vector<InputEntry>& list) { return append(0, list); }

 private:
  void help() {
    set_current_thread_name("brosk-walk");
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (queue_.empty()) {
        changed_.wait(lock);
        continue;
      }
      list_next(lock);
    }
  }

  // Lists the next queued folder with the lock released and queues the folders found in it.
  void list_next(std::unique_lock<std::mutex>& lock) {
    const std::size_t index = queue_.front();
    queue_.pop_front();
    ++busy_;
    FolderNode& node = nodes_[index];  // a deque's elements stay where they are as it grows
    lock.unlock();
    std::vector<std::size_t> folders;  // positions of folder records in node.records
    // Nothing thrown may leave a helper, nor leave the folder counted as busy for ever.
    node.listed = run_at_thread_edge([&] { return list_folder(node, folders); }, [] { return walk_fault(); });
    lock.lock();
    if (node.listed) {
      node.listed = run_at_thread_edge(
          [&]() -> IoResult<void> {
            for (std::size_t at : folders) {
              const InputEntry& record = node.records[at];
              nodes_.push_back(FolderNode{record.source, record.name, {}, {}, {}});
              node.children.push_back(nodes_.size() - 1);
              queue_.push_back(nodes_.size() - 1);
            }
            return {};
          },
          [] { return walk_fault(); });
    }
    --busy_;
    changed_.notify_all();
  }

  IoResult<void> list_folder(FolderNode& node, std::vector<std::size_t>& folders) const {
    BROSK_TRY(progress_.check_cancel());
    auto entries = read_dir_sorted(node.path);
    if (!entries) return std::unexpected(std::move(entries).error());
    node.records.reserve(entries->size());
    for (DirEntry& entry : *entries) {
      if (entry.type == DirEntryType::Symlink || entry.type == DirEntryType::Special) continue;
      std::string name = node.prefix + "/" + utf8_lossy(entry.name);
      std::filesystem::path path = node.path / entry.name;
      if (entry.type == DirEntryType::Directory) {
        folders.push_back(node.records.size());
        node.records.push_back(InputEntry{std::move(path), std::move(name), 0, entry.modified_ticks, true});
      } else {
        node.records.push_back(InputEntry{std::move(path), std::move(name), entry.size, entry.modified_ticks, false});
      }
    }
    return {};
  }

  IoResult<void> append(std::size_t index, std::vector<InputEntry>& list) {
    FolderNode& node = nodes_[index];
    if (!node.listed) return node.listed;
    std::size_t child = 0;
    for (InputEntry& record : node.records) {
      const bool folder = record.is_folder;
      list.push_back(std::move(record));
      if (folder) BROSK_TRY(append(node.children[child++], list));
    }
    return {};
  }

  const JobProgress& progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FolderNode> nodes_;
  std::deque<std::size_t> queue_;
  unsigned busy_ = 0;
  bool done_ = false;
};

}  // namespace

IoResult<std::vector<DirEntry>> read_dir_sorted(const std::filesystem::path& folder) {
  auto entries = list_directory(folder);
  if (!entries) return entries;
  // std::string compares its bytes as unsigned char, a prefix first: exactly the order wanted.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

IoResult<void> walk_sorted(const std::filesystem::path& folder, const std::string& prefix,
                           std::vector<InputEntry>& list, const JobProgress& progress) {
  TreeLister lister(folder, prefix, progress);
  lister.run();
  return lister.assemble(list);
}

}  // namespace brosk
