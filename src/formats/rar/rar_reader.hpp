// Our RAR reader: one interface over the three generations of the format (RAR 1.3, RAR 1.5 to 4.x,
// RAR 5.0). A reader knows nothing of paths or folders: it lists entries and decodes each entry's data
// into a writer that its caller hands it entry by entry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"
#include "formats/rar/rar_source.hpp"

namespace brosk::rar {

enum class RarFamily : std::uint8_t { Rar13, Rar15, Rar50 };

// The reader's options. Move-only: the password copy is wiped when the options go.
struct RarOptions {
  // The job's password bytes (UTF-8), or none. An empty password is still a password.
  std::optional<SecureBuffer> password;
  // Tested before every read of the archive and every block of output.
  CancelToken cancel;
  // Largest dictionary the reader allocates; 0 takes default_dictionary_cap().
  std::uint64_t dictionary_cap = 0;
};

// 4 GiB, and never more than half the physical memory.
std::uint64_t default_dictionary_cap();

struct RarEntry {
  std::string name;  // as stored, made UTF-8 (bytes that were no valid text may remain invalid)
  bool is_directory = false;
  std::uint64_t unpacked_size = 0;
};

// Called once per entry, folders included, in archive order; returns the writer for the entry's bytes
// (the reader drops it after the entry), or the error that ends the run.
using RarEntrySink = std::function<RarResult<std::unique_ptr<Writer>>(const RarEntry&)>;

// An opened archive. Not safe for concurrent use.
class RarArchive {
 public:
  virtual ~RarArchive() = default;
  virtual RarFamily family() const = 0;
  // Every entry in archive order.
  virtual const std::vector<RarEntry>& entries() const = 0;
  // For each entry in order: tests the token, asks sink for a writer, decodes the entry's data into it
  // and checks its CRC or hash, flushes the writer and drops it. The first error of the sink, the
  // decoder, a check or a write (a failed final flush included) ends the run with that error. An entry
  // that continues in another volume ends the run with the split-entry error.
  virtual RarResult<void> extract_all(const RarOptions& options, const RarEntrySink& sink) = 0;
};

// Reads the first min(length, 8 MiB) bytes in reads of at most 64 KiB, testing the token before each,
// finds the first signature ("Rar!" 1A 07 01 00: RAR 5.0; "Rar!" 1A 07 00: RAR 1.5-4.x; "RE~^":
// RAR 1.3) and opens the archive behind it. The unsupported-signature error when there is none;
// PasswordRequired or WrongPassword for encrypted headers.
RarResult<std::unique_ptr<RarArchive>> open_rar(std::shared_ptr<SharedSource> source, std::uint64_t length,
                                                 const RarOptions& options);

}  // namespace brosk::rar
