/*
 * Drives the ZIP writer against in-memory sinks and checks the bytes, the entry records, the state
 * and the errors. An entry runs from start_entry through write_entry_data to finish_entry, and
 * write_central_directory closes the archive. The caller supplies CRC-32 and sizes: before the
 * data as known sizes, or at the finish, where they go into a data descriptor. Small parsers read
 * the produced headers back, and a few tests hand the archive to other programs or compare
 * encrypted output with separately derived keys.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "support/zip_layout.hpp"
#include "zipwrite/dos_time.hpp"
#include "zipwrite/zip_writer.hpp"

namespace brosk {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Salt16 fixed_salt = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
// Replaces random salts so that encrypted output can be compared byte for byte.
const SaltSource fixed_salts = [] { return IoResult<Salt16>(fixed_salt); };

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// These texts are compared exactly with what the writer reports, so a changed message there has to
// be changed here as well.
const char* const still_open = "попередній запис ZIP не завершено";
const char* const none_open = "немає відкритого запису ZIP";
const char* const too_big = "файл завеликий для запису без ZIP64";
const char* const grew = "файл збільшився під час архівації понад 4 ГіБ";
const char* const mismatch = "розміри запису ZIP не збігаються із заголовком";

// Applies to the writer's own refusals, which share the InvalidData kind. Errors with another
// kind, such as an overlong name or a sink failure, are checked separately in their tests.
void expect_writer_error(const IoResult<void>& result, const char* text, const std::string& where) {
  ASSERT_FALSE(result) << where;
  EXPECT_EQ(result.error().kind(), IoErrorKind::InvalidData) << where;
  EXPECT_EQ(result.error().message(), text) << where;
}

// Each row starts one entry and compares every local header field. The flags add up: 0x0001 for
// encryption, 0x0008 for a descriptor, 0x0800 for a non-ASCII name, so 0x0808 is a non-ASCII name
// with a descriptor.
TEST(ZipWriter, LocalHeadersCarryTheFieldsOfTheirEntryKind) {
  struct Case {
    const char* what;
    EntryOptions options;
    std::optional<KnownSizes> known;
    bool password;
    std::uint16_t version, flags, method;
    std::uint32_t crc, compressed, uncompressed;
    Bytes extra;
  };
  // The AES extra in little-endian order: id 0x9901, length 7, version 2, 'A' 'E', strength 3, and
  // the real method 8. The header's own method field then holds 99.
  const Bytes aes_extra_deflate{0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8, 0};
  const Bytes aes_extra_stored{0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 0, 0};
  // ZIP64 extra: id 1, length 16, then two 64-bit values. The uncompressed size 5 comes before the
  // compressed size 3, the reverse of their order in KnownSizes.
  Bytes zip64_known{0x01, 0, 16, 0, 5, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  // With a descriptor the sizes aren't known yet, so both 64-bit values are zero while the field
  // keeps its full 20 bytes.
  Bytes zip64_zero(20, 0);
  zip64_zero[0] = 1;
  zip64_zero[2] = 16;
  // Extras are compared as raw bytes, so this also fixes their order: ZIP64 first, AES second.
  Bytes zip64_then_aes = zip64_zero;
  zip64_then_aes.insert(zip64_then_aes.end(), aes_extra_deflate.begin(), aes_extra_deflate.end());
  // Version 20 is the base, 45 marks ZIP64, and 51 marks AES even when ZIP64 is used too. With AES
  // the header's CRC is 0 although a real one is given, and the compressed size grows by 28 for
  // salt, verification value and code: 3 becomes 31.
  const Case cases[] = {
      {"ASCII, known sizes", {"a.txt", 0x5A21, 0x6000, 8, false}, KnownSizes{3, 5, 0xDEADBEEF}, false,
       20, 0, 8, 0xDEADBEEF, 3, 5, {}},
      {"non-ASCII name", {"ї.txt", 0x21, 0, 0, false}, KnownSizes{5, 5, 7}, false, 20, 0x0800, 0, 7, 5, 5, {}},
      {"data descriptor", {"d.txt", 0x21, 0, 8, false}, std::nullopt, false, 20, 0x0008, 8, 0, 0, 0, {}},
      {"non-ASCII with descriptor", {"ж/д", 0x21, 0, 8, false}, std::nullopt, false, 20, 0x0808, 8, 0, 0, 0, {}},
      {"ZIP64 with descriptor", {"big.iso", 0x21, 0, 0, true}, std::nullopt, false, 45, 0x0008, 0, 0,
       0xFFFFFFFF, 0xFFFFFFFF, zip64_zero},
      {"ZIP64 with known sizes", {"big.txt", 0x21, 0, 8, true}, KnownSizes{3, 5, 1}, false, 45, 0, 8, 1,
       0xFFFFFFFF, 0xFFFFFFFF, zip64_known},
      {"AES, known sizes", {"s.txt", 0x21, 0, 8, false}, KnownSizes{3, 5, 0xDEADBEEF}, true, 51, 0x0001, 99, 0,
       31, 5, aes_extra_deflate},
      {"AES stored with descriptor", {"s.jpg", 0x21, 0, 0, false}, std::nullopt, true, 51, 0x0009, 99, 0, 0, 0,
       aes_extra_stored},
      {"AES and ZIP64", {"s.iso", 0x21, 0, 8, true}, std::nullopt, true, 51, 0x0009, 99, 0, 0xFFFFFFFF,
       0xFFFFFFFF, zip64_then_aes},
  };
  for (const Case& c : cases) {
    VectorWriter sink;
    // The key is derived when the entry starts, so the salt source is needed here even though no
    // data is written.
    ZipWriter writer(sink, c.password ? std::optional(bytes_of("pw")) : std::nullopt, fixed_salts);
    ASSERT_TRUE(writer.start_entry(c.options, c.known)) << c.what;
    auto h = test::parse_local_header(sink.bytes(), 0);
    ASSERT_TRUE(h) << c.what;
    EXPECT_EQ(h->version, c.version) << c.what;
    EXPECT_EQ(h->flags, c.flags) << c.what;
    EXPECT_EQ(h->method, c.method) << c.what;
    EXPECT_EQ(h->time, c.options.dos_time) << c.what;
    EXPECT_EQ(h->date, c.options.dos_date) << c.what;
    EXPECT_EQ(h->crc, c.crc) << c.what;
    EXPECT_EQ(h->compressed, c.compressed) << c.what;
    EXPECT_EQ(h->uncompressed, c.uncompressed) << c.what;
    EXPECT_EQ(h->name, c.options.name) << c.what;
    EXPECT_EQ(h->extra, c.extra) << c.what;
    // With a password the salt and the verification value follow at once.
    EXPECT_EQ(sink.bytes().size(), h->size + (c.password ? 18 : 0)) << c.what;
    // The writer's own counter must agree with the sink, because entry offsets depend on it.
    EXPECT_EQ(writer.bytes_written(), sink.bytes().size()) << c.what;
  }
}

TEST(ZipWriter, AnEmptyEntryWithKnownSizesIsItsHeaderAlone) {
  VectorWriter sink;
  ZipWriter writer(sink);
  ASSERT_TRUE(writer.start_entry({"empty.jpg", 0x21, 0, 0, false}, KnownSizes{0, 0, 0}));
  ASSERT_TRUE(writer.finish_entry({0, 0, 0}));
  // The fixed part of a local header is 30 bytes and the name has 9. Known sizes mean no
  // descriptor follows.
  EXPECT_EQ(sink.bytes().size(), 30u + 9u);
  EXPECT_EQ(writer.state(), ZipWriter::EntryState::None);
}

// Signature and CRC-32 take 8 bytes, then come two sizes of 4 or 8 bytes each, giving 16 or 24. A
// reader has to know which form was used, and the writer decides by the entry's zip64 option.
TEST(ZipWriter, DataDescriptorsAre16BytesOr24ForZip64) {
  struct Case {
    bool zip64;
    std::size_t length;
  };
  for (const Case c : {Case{false, 16}, Case{true, 24}}) {
    VectorWriter sink;
    ZipWriter writer(sink);
    ASSERT_TRUE(writer.start_entry({"x", 0x21, 0, 0, c.zip64}, std::nullopt));
    ASSERT_TRUE(writer.write_entry_data(bytes_of("hello")));
    const std::size_t before = sink.bytes().size();
    ASSERT_TRUE(writer.finish_entry({5, 5, 0x3610A686}));
    const std::span<const std::uint8_t> d = std::span(sink.bytes()).subspan(before);
    ASSERT_EQ(d.size(), c.length);
    EXPECT_EQ(load_le32(d, 0), 0x08074B50u);
    EXPECT_EQ(load_le32(d, 4), 0x3610A686u);
    EXPECT_EQ(c.zip64 ? load_le64(d, 8) : load_le32(d, 8), 5u);
    // The uncompressed size follows the compressed one, so it starts at 12 with 4-byte sizes and
    // at 16 with 8-byte sizes.
    EXPECT_EQ(c.zip64 ? load_le64(d, 16) : load_le32(d, 12), 5u);
    // The CRC given at the finish must also reach the record, from which the central directory is
    // written later.
    EXPECT_EQ(writer.entries().back().crc, 0x3610A686u);
  }
}

// Every row puts a new writer in a starting state, runs one operation, and checks the error, the
// sink and the state afterwards. A refused operation has to leave an open entry open, so the
// caller can still complete it.
TEST(ZipWriter, TheStateMachineRefusesOperationsOutOfOrder) {
  struct Case {
    const char* what;
    int open;  // 0 none, 1 known sizes, 2 data descriptor
    std::function<IoResult<void>(ZipWriter&)> operation;
    const char* error;  // nullptr: allowed
    ZipWriter::EntryState after;
  };
  using S = ZipWriter::EntryState;
  // The last field marks a folder, so the first list makes the writer produce an entry and the
  // second gives it nothing to do.
  const std::vector<InputEntry> folder{{"/", "f", 0, std::nullopt, true}};
  const std::vector<InputEntry> file{{"/", "g", 1, std::nullopt, false}};
  auto start = [](ZipWriter& w) { return w.start_entry({"n", 0x21, 0, 0, false}, std::nullopt); };
  auto data = [](ZipWriter& w) { return w.write_entry_data(bytes_of("z")); };
  auto finish = [](ZipWriter& w) { return w.finish_entry({0, 0, 0}); };
  auto folders = [&](ZipWriter& w) {
    std::size_t next = 0;
    return w.write_directory_entries(folder, next, 1);
  };
  // The range holds no folder, so no entry has to be started and the call succeeds even while
  // another entry is open.
  auto files_only = [&](ZipWriter& w) {
    std::size_t next = 0;
    return w.write_directory_entries(file, next, 1);
  };
  auto central = [](ZipWriter& w) { return w.write_central_directory(); };
  const Case cases[] = {
      {"data with none open", 0, data, none_open, S::None},
      {"finish with none open", 0, finish, none_open, S::None},
      {"folders with none open", 0, folders, nullptr, S::None},
      {"central directory with none open", 0, central, nullptr, S::None},
      {"start while open", 2, start, still_open, S::DataDescriptor},
      {"start while open with known sizes", 1, start, still_open, S::KnownSizes},
      {"a folder while open", 1, folders, still_open, S::KnownSizes},
      {"no folder due while open", 2, files_only, nullptr, S::DataDescriptor},
      {"central directory while open", 2, central, still_open, S::DataDescriptor},
      {"data while open", 2, data, nullptr, S::DataDescriptor},
      {"data while open with known sizes", 1, data, nullptr, S::KnownSizes},
      // The known sizes were 0, 0, 0 and one byte was written: the check fails, the entry is closed.
      {"finish with the wrong totals", 1, [](ZipWriter& w) { return w.finish_entry({1, 1, 0}); }, mismatch, S::None},
  };
  for (const Case& c : cases) {
    VectorWriter sink;
    ZipWriter writer(sink);
    if (c.open) {
      ASSERT_TRUE(writer.start_entry({"o", 0x21, 0, 0, false},
                                     c.open == 1 ? std::optional(KnownSizes{0, 0, 0}) : std::nullopt));
    }
    const std::size_t before = sink.bytes().size();
    auto result = c.operation(writer);
    if (c.error) {
      expect_writer_error(result, c.error, c.what);
      // An operation refused for its order must leave no bytes behind, as they would land in the
      // middle of the open entry. The totals check is left out here because it belongs to an entry
      // being closed, not to a refused operation.
      if (std::string(c.error) != mismatch) {
        EXPECT_EQ(sink.bytes().size(), before) << c.what << ": nothing written";
      }
    } else {
      EXPECT_TRUE(result) << c.what << ": " << result.error().message();
    }
    EXPECT_EQ(writer.state(), c.after) << c.what;
  }
}

// 0xFFFFFFFF in a 32-bit size field is the marker that sends readers to the ZIP64 extra, so
// 0xFFFFFFFE is the largest size a plain entry can state.
TEST(ZipWriter, SizeChecksAgainstThe32BitLimit) {
  {
    VectorWriter sink;
    ZipWriter writer(sink);
    // Both sizes are tried in turn. The refusals write nothing and leave no entry open, as the
    // successful start on the same writer below shows.
    expect_writer_error(writer.start_entry({"k", 0x21, 0, 0, false}, KnownSizes{0xFFFFFFFF, 1, 0}), too_big, "known");
    expect_writer_error(writer.start_entry({"k", 0x21, 0, 0, false}, KnownSizes{1, 0xFFFFFFFF, 0}), too_big, "known");
    EXPECT_TRUE(sink.bytes().empty());
    // 0xFFFFFFFE still fits.
    EXPECT_TRUE(writer.start_entry({"k", 0x21, 0, 0, false}, KnownSizes{0xFFFFFFFE, 0xFFFFFFFE, 0}));
  }
  {
    VectorWriter sink;
    // Encryption adds 28 bytes to the compressed size. Here that gives exactly 0xFFFFFFFF,
    // although the size passed in is itself below the limit.
    ZipWriter writer(sink, bytes_of("pw"), fixed_salts);
    // The AES overhead counts: 0xFFFFFFFE - 27 + 28 passes the limit.
    expect_writer_error(writer.start_entry({"k", 0x21, 0, 0, false}, KnownSizes{0xFFFFFFFE - 27, 1, 0}), too_big,
                        "AES overhead");
  }
  {
    VectorWriter sink;
    ZipWriter writer(sink);
    ASSERT_TRUE(writer.start_entry({"g", 0x21, 0, 0, false}, std::nullopt));
    const std::size_t before = sink.bytes().size();
    // With a descriptor the size is first known at the finish, so the limit is checked there
    // against the totals passed in; no data needs to be written for the test.
    expect_writer_error(writer.finish_entry({0xFFFFFFFF, 0xFFFFFFFF, 0}), grew, "grown");
    EXPECT_EQ(sink.bytes().size(), before) << "no descriptor after the failure";
    // Unlike a refusal for wrong order, this failure closes the entry.
    EXPECT_EQ(writer.state(), ZipWriter::EntryState::None);
  }
}

// The name length is a 16-bit header field. Cutting the name or letting the length wrap (65536
// becomes 0) would yield a wrong entry, so the start is refused before anything reaches the sink.
TEST(ZipWriter, AnOverlongNameIsRefusedNotCut) {
  const std::string long_name(65536, 'n');
  VectorWriter sink;
  ZipWriter writer(sink);
  auto started = writer.start_entry({long_name, 0x21, 0, 0, false}, KnownSizes{});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().kind(), IoErrorKind::InvalidInput);
  EXPECT_EQ(started.error().message(), "a ZIP entry name is longer than 65535 bytes");
  // A folder name of 65535 bytes gains its "/" and no longer fits either.
  const std::vector<InputEntry> folder{{"/", std::string(65535, 'f'), 0, std::nullopt, true}};
  std::size_t next = 0;
  EXPECT_FALSE(writer.write_directory_entries(folder, next, 1));
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_TRUE(writer.entries().empty());
  // Exactly 65535 bytes fit, and the writer still works after the two refusals.
  EXPECT_TRUE(writer.start_entry({std::string(65535, 'n'), 0x21, 0, 0, false}, KnownSizes{}));
}

TEST(ZipWriter, FolderEntriesEndInExactlyOneSlash) {
  // Fixes the local zone, since DOS times are stored as local time and the expected fields below
  // would otherwise depend on the machine.
  test::ScopedTimeZone utc("UTC");
  const std::uint64_t noon_2024 = 133498800000000000ull;  // 2024-01-16 12:00:00 UTC
  // The four inputs give three entries: the file in second place is passed over, and the folder
  // with three trailing slashes must come out with one.
  const std::vector<InputEntry> inputs{{"/", "a", 0, noon_2024, true},
                                       {"/", "a/f.txt", 3, std::nullopt, false},
                                       {"/", "a/b///", 0, std::nullopt, true},
                                       {"/", "ї", 0, std::nullopt, true}};
  VectorWriter sink;
  ZipWriter writer(sink);
  std::size_t next = 0;
  ASSERT_TRUE(writer.write_directory_entries(inputs, next, 4));
  // The index moves past the skipped file too, so a caller can continue with the next range from
  // where this one stopped.
  EXPECT_EQ(next, 4u);
  ASSERT_TRUE(writer.write_central_directory());
  auto layout = test::parse_zip_layout(sink.bytes());
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->entries.size(), 3u);
  const char* names[] = {"a/", "a/b/", "ї/"};
  const std::uint16_t flags[] = {0, 0, 0x0800};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& e = layout->entries[i];
    EXPECT_EQ(e.name, names[i]);
    EXPECT_EQ(e.flags, flags[i]);
    // 0x10 is the MS-DOS directory attribute.
    EXPECT_EQ(e.external, 0x10u);
    EXPECT_EQ(e.method, 0);
    EXPECT_EQ(e.version_needed, 20);
    EXPECT_EQ(e.compressed + e.uncompressed + e.crc, 0u);
    auto h = test::parse_local_header(sink.bytes(), e.offset);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->name, names[i]);
    EXPECT_TRUE(h->extra.empty());
  }
  // 44 years after 1980, month 1, day 16. The hour sits in the bits from 11 up, so noon is 12 <<
  // 11.
  EXPECT_EQ(layout->entries[0].date, (44 << 9) | (1 << 5) | 16);
  EXPECT_EQ(layout->entries[0].time, 12 << 11);
}

TEST(ZipWriter, AnEmptyArchiveIsTheEndRecordAlone) {
  VectorWriter sink;
  ZipWriter writer(sink);
  ASSERT_TRUE(writer.write_central_directory());
  // The 4-byte signature and 18 zero bytes: counts, directory size and start, and comment length.
  // No ZIP64 records appear.
  const Bytes expected{0x50, 0x4B, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(sink.bytes(), expected);
}

// A sink that keeps the headers and only counts long runs of entry data, so that offsets beyond 4 GiB
// cost no memory.
class CountingSink final : public Writer {
 public:
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    // The length of a write is the sole criterion, so the sink relies on headers arriving in
    // pieces below 4096 bytes. Entry data in smaller pieces would be kept in memory.
    if (data.size() >= 4096) {
      position_ += data.size();
      return data.size();
    }
    if (!tail_start_) tail_start_ = position_;
    // If the kept bytes no longer end at the current position, a long run came in between. For
    // example, after a 57-byte header and a 1 MiB block the position is 1048633, not 57, so the
    // kept bytes start afresh there.
    if (*tail_start_ + tail_.size() != position_) {
      tail_.clear();
      tail_start_ = position_;
    }
    tail_.insert(tail_.end(), data.begin(), data.end());
    position_ += data.size();
    return data.size();
  }
  // The bytes written since the last long run, and where they start.
  const Bytes& tail() const { return tail_; }
  std::uint64_t tail_start() const { return tail_start_.value_or(0); }

 private:
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> tail_start_;
  Bytes tail_;
};

TEST(ZipWriter, OffsetsAndSizesPast32BitsMoveToTheZip64Extra) {
  CountingSink sink;
  ZipWriter writer(sink);
  // One zeroed MiB is written again and again. The writer doesn't compute the CRC itself, so any
  // value passed at the finish will do.
  const Bytes block(1 << 20, 0);
  // A ZIP64 entry of 4 GiB + 1 MiB with a descriptor, then a small entry that starts past 4 GiB.
  ASSERT_TRUE(writer.start_entry({"big.iso", 0x21, 0, 0, true}, std::nullopt));
  const std::uint64_t big = 4097ull << 20;
  for (std::uint64_t i = 0; i < big >> 20; ++i) ASSERT_TRUE(writer.write_entry_data(block));
  ASSERT_TRUE(writer.finish_entry({big, big, 0x12345678}));
  // The big entry has a 57-byte local header (30 fixed, 7 name, 20 extra), its data and a 24-byte
  // descriptor, so the small one starts 81 bytes beyond the data size.
  const std::uint64_t small_offset = writer.bytes_written();
  ASSERT_TRUE(writer.start_entry({"small.txt", 0x21, 0, 0, false}, KnownSizes{2, 2, 0x11}));
  ASSERT_TRUE(writer.write_entry_data(bytes_of("hi")));
  ASSERT_TRUE(writer.finish_entry({2, 2, 0x11}));
  ASSERT_TRUE(writer.write_central_directory());

  // The kept bytes begin with the big entry's descriptor, right after the last block. Subtracting
  // their start turns the archive offset into an index, here 24.
  auto h = test::parse_local_header(sink.tail(), small_offset - sink.tail_start());
  ASSERT_TRUE(h);
  EXPECT_EQ(h->version, 20) << "not a ZIP64 entry itself";
  EXPECT_TRUE(h->extra.empty());

  auto layout = test::parse_zip_layout(sink.tail(), sink.tail_start());
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->entries.size(), 2u);
  const auto& e0 = layout->entries[0];
  EXPECT_EQ(e0.version_needed, 45);
  EXPECT_EQ(e0.version_made, 45);
  EXPECT_EQ(e0.stored_compressed, 0xFFFFFFFFu);
  EXPECT_EQ(e0.stored_uncompressed, 0xFFFFFFFFu);
  EXPECT_EQ(e0.stored_offset, 0u);
  // A 4-byte field header and the two 64-bit sizes. The offset is 0 and fits its 32-bit field, so
  // it isn't repeated in the extra.
  EXPECT_EQ(e0.extra.size(), 4u + 16u);
  EXPECT_EQ(e0.compressed, big);
  EXPECT_EQ(e0.uncompressed, big);
  const auto& e1 = layout->entries[1];
  // The central record needs version 45 because of its offset, though the same entry's local
  // header says 20.
  EXPECT_EQ(e1.version_needed, 45);
  EXPECT_EQ(e1.stored_compressed, 2u);
  // Only the field that overflowed holds the marker; the sizes stay in their 32-bit fields and are
  // left out of the extra.
  EXPECT_EQ(e1.stored_offset, 0xFFFFFFFFu);
  EXPECT_EQ(e1.extra.size(), 4u + 8u) << "the offset alone";
  EXPECT_EQ(e1.offset, small_offset);
  // The central directory starts past 4 GiB: ZIP64 end records, all four end-record fields at their
  // maximum.
  const auto& end = layout->end;
  EXPECT_TRUE(end.zip64);
  EXPECT_EQ(end.count, 2u);
  EXPECT_EQ(end.disk_entries, 0xFFFF);
  EXPECT_EQ(end.total_entries, 0xFFFF);
  EXPECT_EQ(end.cd_size32, 0xFFFFFFFFu);
  EXPECT_EQ(end.cd_start32, 0xFFFFFFFFu);
  // The ZIP64 end record must follow the central directory without a gap.
  EXPECT_EQ(end.zip64_record_offset, end.cd_start + end.cd_size);
}

// Entries are named by their index and have no data or descriptor, so tens of thousands of them
// cost little more than their headers.
std::vector<std::uint8_t> archive_of_empty_entries(std::size_t count) {
  VectorWriter sink;
  ZipWriter writer(sink);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    EXPECT_TRUE(writer.start_entry({name, 0x21, 0, 0, false}, KnownSizes{}));
    EXPECT_TRUE(writer.finish_entry({}));
  }
  EXPECT_TRUE(writer.write_central_directory());
  return std::move(sink.bytes());
}

// The end record counts entries in 16 bits and 0xFFFF is the ZIP64 marker, so 65534 is the last
// count that can be stated plainly. At 65535 the directory size and start are also set to their
// maximum, although both would fit.
TEST(ZipWriter, Zip64EndRecordsStartAt65535Entries) {
  struct Case {
    std::size_t count;
    bool zip64;
  };
  for (const Case c : {Case{65534, false}, Case{65535, true}}) {
    const auto zip = archive_of_empty_entries(c.count);
    auto layout = test::parse_zip_layout(zip);
    ASSERT_TRUE(layout) << c.count;
    EXPECT_EQ(layout->end.zip64, c.zip64) << c.count;
    EXPECT_EQ(layout->end.count, c.count);
    EXPECT_EQ(layout->end.total_entries, c.zip64 ? 0xFFFF : c.count);
    EXPECT_EQ(layout->end.cd_size32, c.zip64 ? 0xFFFFFFFF : layout->end.cd_size);
    EXPECT_EQ(layout->end.cd_start32, c.zip64 ? 0xFFFFFFFF : layout->end.cd_start);
    EXPECT_EQ(layout->entries.size(), c.count);
  }
}

TEST(ZipWriter, PeersOpenAnArchiveOfMoreThan65535Entries) {
  BROSK_REQUIRE_TOOL("7zz");
  BROSK_REQUIRE_TOOL("unzip");
  BROSK_REQUIRE_TOOL("python3");
  test::TempDir dir;
  const auto path = dir / "many.zip";
  // Cut to 16 bits, 65537 would read as 1, so a program that ignored the ZIP64 count would report
  // a clearly different number.
  test::write_file(path, archive_of_empty_entries(65537));
  auto seven = test::run_tool({"7zz", "t", path.string()});
  EXPECT_EQ(seven.exit_code, 0) << seven.output;
  EXPECT_NE(seven.output.find("Files: 65537"), std::string::npos) << seven.output;
  auto unzip = test::run_tool({"unzip", "-tq", path.string()});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output;
  // testzip() returns None when every entry reads back correctly, and the printed length proves
  // that the whole directory was seen.
  auto python = test::run_tool(
      {"python3", "-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                        "print(len(z.infolist()))",
       path.string()});
  EXPECT_EQ(python.exit_code, 0) << python.output;
  EXPECT_EQ(python.output, "65537\n");
}

TEST(ZipWriter, AnEncryptedEntryIsSaltVerificationCiphertextAndCode) {
  VectorWriter sink;
  ZipWriter writer(sink, bytes_of("secret"), fixed_salts);
  const std::string data = "plain text that is encrypted";
  const std::uint32_t crc = 0xABCD1234;
  ASSERT_TRUE(writer.start_entry({"e.txt", 0x21, 0, 0, false}, KnownSizes{data.size(), data.size(), crc}));
  // The data is passed in two pieces while the expected ciphertext below is made in one, so the
  // writer must carry the keystream across calls.
  ASSERT_TRUE(writer.write_entry_data(bytes_of(data.substr(0, 5))));
  ASSERT_TRUE(writer.write_entry_data(bytes_of(data.substr(5))));
  // The real CRC passes the check although the header and the record hold 0.
  ASSERT_TRUE(writer.finish_entry({data.size(), data.size(), crc}));

  auto keys = winzip_aes_keys(bytes_of("secret"), fixed_salt);
  ASSERT_TRUE(keys);
  std::vector<std::uint8_t> expected_cipher(data.begin(), data.end());
  // A copy is taken because the keys are moved away when the code is computed.
  const auto verification = keys->verification();
  aes_entry_encrypt(*keys, expected_cipher);
  const AesAuthCode code = aes_entry_finish(std::move(*keys));

  auto h = test::parse_local_header(sink.bytes(), 0);
  ASSERT_TRUE(h);
  std::span<const std::uint8_t> rest = std::span(sink.bytes()).subspan(h->size);
  // The parts are 16, 2, 28 and 10 bytes, 56 together. That equals the compressed size in the
  // record, 28 + 28.
  ASSERT_EQ(rest.size(), 16 + 2 + data.size() + 10);
  EXPECT_TRUE(std::equal(fixed_salt.begin(), fixed_salt.end(), rest.begin()));
  EXPECT_TRUE(std::equal(verification.begin(), verification.end(), rest.begin() + 16));
  EXPECT_TRUE(std::equal(expected_cipher.begin(), expected_cipher.end(), rest.begin() + 18));
  EXPECT_TRUE(std::equal(code.begin(), code.end(), rest.begin() + 18 + static_cast<std::ptrdiff_t>(data.size())));
  const EntryRecord& record = writer.entries().back();
  EXPECT_EQ(record.crc, 0u);
  EXPECT_EQ(record.compressed, data.size() + 28);
  EXPECT_EQ(record.method, 99);
}

// Keys derived elsewhere make the very bytes the writer's own derivation makes, in a writer with or
// without a password, with known sizes and with a data descriptor; folder entries stay plain.
TEST(ZipWriter, PreparedKeysWriteTheSameEntryAsTheWritersOwnDerivation) {
  const std::string data = "plain text that is encrypted";
  const std::uint32_t crc = 0xABCD1234;
  const std::vector<InputEntry> folder{{"/x", "dir", 0, std::nullopt, true}};
  for (const bool known : {true, false}) {
    // An empty optional selects the writer's own derivation. Both paths write a folder entry
    // first, so the comparison also covers a plain entry ahead of the encrypted one and the
    // central directory.
    auto write_one = [&](ZipWriter& writer, std::optional<PreparedAesKeys> prepared) {
      std::size_t next = 0;
      ASSERT_TRUE(writer.write_directory_entries(folder, next, 1));
      const EntryOptions options{"e.txt", 0x21, 0, 8, false};
      const std::optional<KnownSizes> sizes =
          known ? std::optional(KnownSizes{data.size(), data.size(), crc}) : std::nullopt;
      ASSERT_TRUE(prepared ? writer.start_entry(options, sizes, std::move(*prepared))
                           : writer.start_entry(options, sizes));
      ASSERT_TRUE(writer.write_entry_data(bytes_of(data)));
      ASSERT_TRUE(writer.finish_entry({data.size(), data.size(), crc}));
      ASSERT_TRUE(writer.write_central_directory());
    };
    VectorWriter own_sink;
    ZipWriter own(own_sink, bytes_of("secret"), fixed_salts);
    write_one(own, std::nullopt);
    for (const bool with_password : {false, true}) {
      // The keys hold encryption state and are moved into the writer, so each pass derives a new
      // set.
      auto keys = winzip_aes_keys(bytes_of("secret"), fixed_salt);
      ASSERT_TRUE(keys);
      VectorWriter sink;
      // The writer's password differs on purpose and no fixed salt source is given. Equal output
      // is possible only if the prepared salt and keys take precedence over both.
      ZipWriter writer(sink, with_password ? std::optional(bytes_of("other")) : std::nullopt);
      write_one(writer, PreparedAesKeys{fixed_salt, std::move(*keys)});
      EXPECT_EQ(sink.bytes(), own_sink.bytes()) << "known " << known << ", password " << with_password;
    }
  }
}

// The entry is recorded and stays open when the salt can't be had. By the rules checked above,
// further starts and the central directory are then refused, so the archive can't be completed as
// though nothing happened.
TEST(ZipWriter, AFailingSaltSourceLeavesTheEntryOpenAndAnnouncesNothingMore) {
  VectorWriter sink;
  ZipWriter writer(sink, bytes_of("pw"), [] { return IoResult<Salt16>(io_fail(IoErrorKind::Other, "no random")); });
  auto started = writer.start_entry({"e", 0x21, 0, 0, false}, std::nullopt);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "no random");
  EXPECT_EQ(writer.entries().size(), 1u);
  EXPECT_EQ(writer.state(), ZipWriter::EntryState::DataDescriptor);
}

class FailingSink final : public Writer {
 public:
  explicit FailingSink(std::size_t budget) : budget_(budget) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    // A write larger than the remaining budget is refused whole and uses none of it; there are no
    // partial writes.
    if (data.size() > budget_) return io_fail(IoErrorKind::StorageFull, "disk full");
    budget_ -= data.size();
    return data.size();
  }

 private:
  std::size_t budget_;
};

TEST(ZipWriter, SinkErrorsPassUnchangedAndDoNotCount) {
  // The header takes 31 of the 40 bytes, leaving 9, so the 10 data bytes fail. The count must stay
  // at 31 because nothing of them was stored.
  FailingSink sink(40);
  ZipWriter writer(sink);
  ASSERT_TRUE(writer.start_entry({"a", 0x21, 0, 0, false}, std::nullopt));  // 31 bytes
  auto failed = writer.write_entry_data(Bytes(10, 1));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), IoErrorKind::StorageFull);
  EXPECT_EQ(failed.error().message(), "disk full");
  EXPECT_EQ(writer.bytes_written(), 31u);
}

TEST(DosDateTime, LocalCalendarFieldsWithinTheDosRange) {
  // A POSIX zone rule, which needs no zone database: two hours ahead of UTC, three in summer, from
  // the last Sunday of March to the last Sunday of October.
  test::ScopedTimeZone kyiv("EET-2EEST,M3.5.0/3,M10.5.0/4");
  // Converts Unix seconds to 100-nanosecond steps counted from 1601; the constant is 1970-01-01 on
  // that scale.
  auto ft = [](std::int64_t unix_seconds) { return std::uint64_t(unix_seconds) * 10000000ull + 116444736000000000ull; };
  struct Case {
    const char* what;
    std::optional<std::uint64_t> time;
    DosDateTime expected;
  };
  // The expected values are date, then time. 0x21 packs month 1 and day 1 of year 0, so 1980-01-01
  // stands in for a missing time and for those outside 1980 to 2107. Seconds are stored halved, 56
  // as 28. Subtracting 2 * 3600 turns local winter time into UTC.
  const Case cases[] = {
      {"no time", std::nullopt, {0x21, 0}},
      {"before 1970", 116444736000000000ull - 1, {0x21, 0}},
      {"1979-12-31 23:59 local", ft(315525540 - 2 * 3600), {0x21, 0}},
      {"1980-01-01 00:00:02 local", ft(315532802 - 2 * 3600), {0x21, 1}},
      // Summer time: 2024-07-01 12:34:56 local is 09:34:56 UTC.
      {"2024-07-01 12:34:56 local", ft(1719826496), {(44 << 9) | (7 << 5) | 1, (12 << 11) | (34 << 5) | 28}},
      {"odd seconds are halved down", ft(1719826497), {(44 << 9) | (7 << 5) | 1, (12 << 11) | (34 << 5) | 28}},
      {"59 seconds count as 58", ft(1719826499), {(44 << 9) | (7 << 5) | 1, (12 << 11) | (34 << 5) | 29}},
      {"2107-12-31 23:59:59 local", ft(4354819199 - 2 * 3600), {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29}},
      {"2108-01-01 00:00 local", ft(4354819200 - 2 * 3600), {0x21, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_date_time(c.time), c.expected) << c.what;
}

}  // namespace
}  // namespace brosk
