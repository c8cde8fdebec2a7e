/*
 * Decodes cabinet files with libarchive while names, times and folder types come from the tables
 * of read_cab_tables. open() parses those tables, plan() picks the files the library has to pass
 * through, and the first open_file() starts the library on a View, whose callbacks serve the real
 * stream with the file count and file table patched in memory. open_file() then moves the library
 * to the requested header and hands out a LibraryData that checks the decoded size. The calls must
 * come in that order and with ascending indices, because the library is only ever moved forward.
 */
#include "formats/cab/cab_reader.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include "core/bytes.hpp"

namespace brosk::cab {

// The index given out is the position in the file table, the number that plan() and open_file()
// take.
std::optional<CabEntry> CabEntryIter::next() {
  if (at_ >= tables_.files.size()) return std::nullopt;
  const CabFile& file = tables_.files[at_];
  return CabEntry{at_++, file_name(file), file_time(file)};
}

// The library reads the archive through this: the file count and the file table are replaced by ours,
// which lists only the files to be read and gives each a plain name of the same length, so that the
// library decodes nothing else and never meets a name it cannot convert.
struct CabReader::View {
  SeekReader& in;
  std::uint64_t length = 0;
  std::uint64_t pos = 0;
  std::array<std::uint8_t, 2> count{};
  std::uint64_t table_at = 0;
  std::vector<std::uint8_t> table;
  std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(64 * 1024);
  std::optional<IoError> error;  // the stream's own error, passed on as it is
  bool reached_end = false;

  explicit View(SeekReader& source) : in(source) {}

  // Copies the part of `patch` (placed at archive offset `at`) that falls inside the n bytes just
  // read at pos. With 65536 bytes read at pos 0, a 20-byte patch at 65530 gives its first 6 bytes;
  // the next read, at pos 65536, puts the other 14 at the start of buf.
  void overlay(std::uint64_t at, std::span<const std::uint8_t> patch, std::size_t n) {
    const std::uint64_t from = std::max(pos, at);
    const std::uint64_t to = std::min(pos + n, at + patch.size());
    if (from < to) std::memcpy(buf.data() + (from - pos), patch.data() + (from - at), to - from);
  }

  static la_ssize_t read(struct archive* a, void* self, const void** out) {
    auto& v = *static_cast<View*>(self);
    *out = v.buf.data();
    if (v.pos >= v.length) {
      v.reached_end = true;
      return 0;
    }
    // seek and skip only change pos; the stream itself is moved here, when bytes are really
    // needed. The first read needs this too, since parsing the tables left the stream elsewhere.
    if (v.in.position() != v.pos) {
      if (auto moved = v.in.seek(v.pos); !moved) return v.fail(a, std::move(moved).error());
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(v.buf.size(), v.length - v.pos));
    auto n = v.in.read(std::span(v.buf.data(), want));
    if (!n) return v.fail(a, std::move(n).error());
    if (*n == 0) {
      v.reached_end = true;
      return 0;
    }
    // Both patches go in before pos advances, because overlay takes pos as the offset of buf's
    // first byte.
    v.overlay(file_count_offset, v.count, *n);
    v.overlay(v.table_at, v.table, *n);
    v.pos += *n;
    return static_cast<la_ssize_t>(*n);
  }

  static la_int64_t seek(struct archive*, void* self, la_int64_t offset, int whence) {
    auto& v = *static_cast<View*>(self);
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<std::int64_t>(v.pos)
                                                                           : static_cast<std::int64_t>(v.length);
    const std::int64_t to = base + offset;
    // A target equal to the length is allowed: the next read then reports the end. As pos never
    // passes the length, the subtractions in read and skip cannot wrap.
    if (to < 0 || static_cast<std::uint64_t>(to) > v.length) return ARCHIVE_FATAL;
    v.pos = static_cast<std::uint64_t>(to);
    return to;
  }

  static la_int64_t skip(struct archive*, void* self, la_int64_t request) {
    auto& v = *static_cast<View*>(self);
    if (request <= 0) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), v.length - v.pos);
    v.pos += n;
    return static_cast<la_int64_t>(n);
  }

  la_ssize_t fail(struct archive* a, IoError e) {
    // The text is taken before the error is moved away. The library keeps the text only; the
    // stored error keeps its kind for library_error.
    archive_set_error(a, EIO, "%s", e.message().c_str());
    error = std::move(e);
    return ARCHIVE_FATAL;
  }
};

namespace {

// One file's decoded data as the library hands it out, checked against the file's size.
class LibraryData final : public Reader {
 public:
  // `error` is called only when a library read fails, so it describes the state at that moment.
  // The library handle is borrowed and must outlive this reader.
  LibraryData(struct archive* library, std::uint32_t size, std::function<IoError()> error)
      : library_(library), left_(size), error_(std::move(error)) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty() || done_) return 0;
    const la_ssize_t n = archive_read_data(library_, buf.data(), buf.size());
    if (n < 0) return std::unexpected(error_());
    // The end is accepted only when the whole size has come: for a size of 100, reads of 60 and 40
    // and then 0 succeed, while 60 and then 0 leaves 40 and fails.
    if (n == 0) {
      done_ = true;
      if (left_ != 0) return io_fail(IoErrorKind::InvalidData, "File data end before the size of the file");
      return 0;
    }
    const auto got = static_cast<std::uint64_t>(n);
    if (got > left_) return io_fail(IoErrorKind::InvalidData, "File data run past the size of the file");
    left_ -= got;
    return static_cast<std::size_t>(got);
  }

 private:
  struct archive* library_;
  std::uint64_t left_;
  std::function<IoError()> error_;
  bool done_ = false;
};

}  // namespace

CabReader::CabReader(SeekReader& archive, CabTables tables) : archive_(archive), tables_(std::move(tables)) {}

CabReader::~CabReader() {
  // The data reader holds the library handle, so it goes first. view_ is a member and outlives
  // this body, so the callbacks still have their state while the library is freed.
  data_.reset();
  if (library_ != nullptr) archive_read_free(library_);
}

IoResult<std::unique_ptr<CabReader>> CabReader::open(SeekReader& archive) {
  auto tables = read_cab_tables(archive);
  if (!tables) return std::unexpected(std::move(tables).error());
  return std::unique_ptr<CabReader>(new CabReader(archive, std::move(*tables)));
}

// Must run before the library starts, because start_library builds the replacement table from
// shown_.
void CabReader::plan(const std::vector<bool>& wanted) {
  // A file is shown when it is wanted or lies before a wanted one in the same folder (its data come
  // first in the folder's stream).
  std::vector<bool> needed(tables_.files.size(), false);
  std::vector<bool> folder_wanted(tables_.folders.size(), false);
  // Walking backwards lets one flag per folder answer "is this or a later file wanted?". With
  // files 0, 1 and 2 in one folder and only 1 wanted, file 2 is left out and files 1 and 0 are
  // needed.
  for (std::size_t i = tables_.files.size(); i-- > 0;) {
    const std::uint16_t folder = tables_.files[i].folder;
    if (i < wanted.size() && wanted[i]) folder_wanted[folder] = true;
    needed[i] = folder_wanted[folder];
  }
  shown_.clear();
  // The forward pass leaves shown_ in ascending order, which the binary search in open_file relies
  // on.
  for (std::size_t i = 0; i < needed.size(); ++i) {
    if (needed[i] && tables_.folders[tables_.files[i].folder].compression() != Compression::Quantum) shown_.push_back(i);
  }
}

// The stream's own error comes before the library's text. `data` is false only while the library
// is being opened, where an early end stays InvalidData.
IoError CabReader::library_error(bool data) const {
  if (view_->error) return *view_->error;
  const char* text = archive_error_string(library_);
  std::string message = text != nullptr && *text != '\0' ? text : "The cabinet could not be read";
  // The library words an early end of the archive its own way; the kind says what it is.
  const IoErrorKind kind = data && view_->reached_end ? IoErrorKind::UnexpectedEof : IoErrorKind::InvalidData;
  return IoError(kind, std::move(message));
}

IoResult<void> CabReader::start_library() {
  auto length = archive_.length();
  if (!length) return std::unexpected(std::move(length).error());
  view_ = std::make_unique<View>(archive_);
  view_->length = *length;
  const auto count = static_cast<std::uint32_t>(shown_.size());
  // Little-endian, as in the header: 300 files are stored as 0x2C, 0x01. The count fits 16 bits
  // because the table it was read from had a 16-bit count.
  view_->count = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
  view_->table_at = tables_.files_offset;
  // Each row keeps its stored length and rows are only left out, so the new table is never longer
  // than the old one and the patch cannot reach into bytes behind it. The folder index goes in as
  // stored, special values included.
  for (const std::size_t i : shown_) {
    const CabFile& f = tables_.files[i];
    append_le(view_->table, f.size, 4);
    append_le(view_->table, f.folder_offset, 4);
    append_le(view_->table, f.stored_folder, 2);
    append_le(view_->table, f.date, 2);
    append_le(view_->table, f.time, 2);
    // The replacement name is plain "x" letters, so the UTF mark is cleared.
    append_le(view_->table, f.attributes & ~attribute_name_is_utf, 2);
    view_->table.insert(view_->table.end(), f.name.size(), 'x');
    view_->table.push_back(0);
  }
  library_ = archive_read_new();
  if (library_ == nullptr) return io_fail(IoErrorKind::Other, "The cabinet library could not start");
  // The cabinet format alone: no other format and no filter is enabled.
  archive_read_support_format_cab(library_);
  // The callbacks have to be in place before archive_read_open1, which already reads through them.
  archive_read_set_callback_data(library_, view_.get());
  archive_read_set_read_callback(library_, &View::read);
  archive_read_set_seek_callback(library_, &View::seek);
  archive_read_set_skip_callback(library_, &View::skip);
  if (archive_read_open1(library_) != ARCHIVE_OK) return std::unexpected(library_error(false));
  return {};
}

IoResult<Reader*> CabReader::open_file(std::size_t index) {
  // Ends the previous reader even when this call fails.
  data_.reset();
  if (index >= tables_.files.size()) return io_fail(IoErrorKind::InvalidInput, "no such file in the cabinet");
  const CabFile& file = tables_.files[index];
  if (tables_.folders[file.folder].compression() == Compression::Quantum)
    return io_fail(IoErrorKind::Unsupported, "Quantum decompression is not yet supported.");
  // Turns the file-table index into the position among the files the library sees: with shown_
  // holding 0, 1 and 5, file 5 is target 2.
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), index);
  if (at == shown_.end() || *at != index) return io_fail(IoErrorKind::InvalidInput, "the file was not planned");
  const auto target = static_cast<std::size_t>(at - shown_.begin());
  // next_shown_ counts headers already taken, so a file opened once cannot be opened again.
  if (target < next_shown_) return io_fail(IoErrorKind::InvalidInput, "files are read in table order");
  // Started on first use: a cabinet with no file to read never starts the library.
  if (library_ == nullptr) BROSK_TRY(start_library());
  // Files shown only because they precede a wanted one are passed here; asking for the next header
  // makes the library skip their data.
  while (next_shown_ <= target) {
    archive_entry* entry = nullptr;
    // A warning is a failure too: the library goes on only where it knows the data are sound.
    if (archive_read_next_header(library_, &entry) != ARCHIVE_OK) return std::unexpected(library_error(true));
    ++next_shown_;
  }
  data_ = std::make_unique<LibraryData>(library_, file.size, [this] { return library_error(true); });
  return data_.get();
}

}  // namespace brosk::cab
