// What one job of the window is to do: pack items into a new archive, or extract archives. The command
// line builds Pack and Unpack, the Add form builds FormPack; the job thread gets its own copy (the type
// is a value: copying it copies every list and text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brosk {

// The encryption of a new archive: a .klna container, or a ZIP archive with AES-256 entries.
enum class EncryptionMethod : std::uint8_t { Kalyna = 0, ZipAes = 1 };

struct PackOptions {
  std::optional<std::uint64_t> volume_size;  // bytes per volume; none: one single file
  std::optional<std::string> archive_name;   // validated, without extension; none: the default name
  EncryptionMethod method = EncryptionMethod::Kalyna;  // meaningful only with encrypt, Kalyna otherwise
  bool operator==(const PackOptions&) const = default;
};

// The verbs pack (encrypt false) and pack-enc (encrypt true).
struct PackRequest {
  std::vector<std::filesystem::path> inputs;  // in command-line order
  bool encrypt = false;
  bool operator==(const PackRequest&) const = default;
};

// The Add form's Create.
struct FormPackRequest {
  PackOptions options;
  std::vector<std::filesystem::path> inputs;
  bool encrypt = false;
  bool operator==(const FormPackRequest&) const = default;
};

// The verb unpack.
struct UnpackRequest {
  std::vector<std::filesystem::path> archives;
  bool operator==(const UnpackRequest&) const = default;
};

using JobRequest = std::variant<PackRequest, FormPackRequest, UnpackRequest>;

// The paths the request works on: the inputs of a pack request, the archives of an unpack request.
const std::vector<std::filesystem::path>& request_items(const JobRequest& request);

}  // namespace brosk
