// The cabinet reader: our own tables for names, times and folder types, the cabinet library for the
// data of stored, MSZIP and LZX folders, read through our own callbacks over the archive stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "formats/cab/cab_tables.hpp"

struct archive;

namespace brosk::cab {

class CabReader;

// One entry as the branch sees it: its name and modification time.
struct CabEntry {
  std::size_t index = 0;  // in the file table
  std::string name;
  std::optional<std::uint64_t> modified;
};

// Yields every file of every folder, in folder order and within a folder in file order (the order
// of the file table, which the format keeps by folder).
class CabEntryIter {
 public:
  explicit CabEntryIter(const CabTables& tables) : tables_(tables) {}
  std::optional<CabEntry> next();

 private:
  const CabTables& tables_;
  std::size_t at_ = 0;
};

// Reads one cabinet. Borrows the archive stream. Belongs to one thread.
class CabReader {
 public:
  // Reads the tables (read_cab_tables' errors). The library is not started yet.
  static IoResult<std::unique_ptr<CabReader>> open(SeekReader& archive);
  ~CabReader();
  CabReader(const CabReader&) = delete;
  CabReader& operator=(const CabReader&) = delete;

  const CabTables& tables() const { return tables_; }

  // Which files will be read (by file-table index), before the first open_file. The library is shown a
  // file table without the others: a folder none of whose files is wanted is never decompressed, nor
  // the files after the last wanted one of a folder.
  void plan(const std::vector<bool>& wanted);

  // A reader of the decoded data of file `index`, a wanted one, asked for in ascending order. Errors:
  // "Quantum decompression is not yet supported." (Unsupported) for a file of a Quantum folder, before
  // the library is asked; the library's own texts (a warning counts as an error); the stream's errors
  // unchanged. The reader is valid until the next open_file; its errors are the library's (an early end
  // of the archive as UnexpectedEof) or the stream's.
  IoResult<Reader*> open_file(std::size_t index);

  // The overlay the library reads: the archive with the file count and the file table replaced.
  struct View;

 private:
  CabReader(SeekReader& archive, CabTables tables);
  IoResult<void> start_library();
  IoError library_error(bool data) const;

  SeekReader& archive_;
  CabTables tables_;
  std::vector<std::size_t> shown_;  // file-table index of each file shown to the library, in order
  std::unique_ptr<View> view_;
  archive* library_ = nullptr;
  std::size_t next_shown_ = 0;  // how many headers the library has given
  std::unique_ptr<Reader> data_;
};

}  // namespace brosk::cab
