// Turning a folder into a reader of its data: every coder made from the coder table, fed by its pack
// streams (read from the archive at their offsets) or by the coders bound to its inputs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "formats/sevenzip/sevenzip_error.hpp"
#include "formats/sevenzip/sevenzip_header.hpp"

namespace brosk::sevenzip {

struct AesParams;

// Bounds on the memory a folder's coders name, for all the coders of one folder together.
struct DecodeLimits {
  std::uint64_t dictionary;    // LZMA and LZMA2 dictionaries
  std::uint64_t model_memory;  // PPMd models
};

// What decoding the folders of one archive shares: the password (UTF-16LE bytes, wiped when it goes)
// and the keys already derived from it, so that folders with the same salt derive once.
class FolderKeys {
 public:
  explicit FolderKeys(SecureBuffer password_utf16le) : password_(std::move(password_utf16le)) {}
  bool has_password() const { return !password_.empty(); }
  // The key for these properties, derived on first use.
  std::span<const std::uint8_t> key_for(const AesParams& params);

 private:
  struct Derived {
    unsigned cycles_power;
    std::vector<std::uint8_t> salt;
    SecureBuffer key;
  };
  SecureBuffer password_;
  std::vector<Derived> derived_;
};

// Whether any coder of the folder is 7zAES.
bool folder_is_encrypted(const Folder& folder);

// A reader of the folder's data (exactly its unpack size). PasswordRequired when the folder is
// encrypted and there is no password; Other for an unsupported method ("unsupported method ...") or
// refused properties. The reader borrows `archive` and reads each pack stream from its own offset (it
// seeks before reading when another stream moved the position).
SevenZipResult<std::unique_ptr<Reader>> open_folder(SeekReader& archive, const StreamsInfo& streams, std::size_t index,
                                                    FolderKeys& keys, const DecodeLimits& limits);

}  // namespace brosk::sevenzip
