// The entry loop's errors while making an entry's file or folder: a name the file system cannot hold
// names the entry, since the system's own text does not say which one it was.
#include <gtest/gtest.h>

#include <deque>

#include "core/io.hpp"
#include "extract/entry_loop.hpp"
#include "locales/language.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

// Hands out the entries it was given, each file's data being a few bytes.
class ListedEntries final : public EntryReader {
 public:
  explicit ListedEntries(std::deque<ArchiveEntry> entries) : entries_(std::move(entries)) {}
  std::expected<std::optional<ArchiveEntry>, ArchiveError> next_entry() override {
    if (entries_.empty()) return std::nullopt;
    ArchiveEntry e = std::move(entries_.front());
    entries_.pop_front();
    data_ = std::make_unique<MemoryReader>(std::span(bytes_));
    return e;
  }
  std::expected<Reader*, ArchiveError> entry_data() override { return data_.get(); }

 private:
  std::deque<ArchiveEntry> entries_;
  const std::vector<std::uint8_t> bytes_ = {'d', 'a', 't', 'a'};
  std::unique_ptr<MemoryReader> data_;
};

ArchiveEntry entry(std::string name, EntryKind kind) {
  ArchiveEntry e;
  e.raw_name = std::move(name);
  e.kind = kind;
  return e;
}

TEST(EntryLoop, ANameTooLongForTheFileSystemNamesTheEntry) {
  set_current_language(UiLanguage::En);
  const std::string long_component(300, 'n');
  struct Case {
    ArchiveEntry bad;
    std::string shown;
  };
  const Case cases[] = {
      {entry("docs/" + long_component + ".txt", EntryKind::File), "docs/" + long_component + ".txt"},
      {entry(long_component + "/inner.txt", EntryKind::File), long_component + "/inner.txt"},
      {entry("docs/" + long_component + "/", EntryKind::Folder), "docs/" + long_component + "/"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ExtractRequest request;
    request.destination = dir.path();
    JobProgress progress;
    EntryOutput output(request, progress);
    ListedEntries reader({entry("first.txt", EntryKind::File), c.bad, entry("after.txt", EntryKind::File)});
    // A branch's own wording of data errors does not take the name error over.
    EntryLoopRules rules;
    rules.data_error = [](const ArchiveEntry&, IoError) { return ArchiveError::wrong_password(); };
    auto result = run_entry_loop(output, reader, rules);
    ASSERT_FALSE(result) << c.shown;
    const std::string text = display_archive_error(result.error());
    EXPECT_TRUE(text.starts_with("I/O error: File name too long (os error 36): ")) << text;
    EXPECT_TRUE(text.ends_with(c.shown)) << text;
    EXPECT_EQ(test::read_file(dir / "first.txt"), (std::vector<std::uint8_t>{'d', 'a', 't', 'a'}));
    EXPECT_FALSE(std::filesystem::exists(dir / "after.txt"));
  }
}

}  // namespace
}  // namespace brosk
