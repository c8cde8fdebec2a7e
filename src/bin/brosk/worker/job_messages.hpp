// What travels between the window and a job's thread: the job's messages and the window's answers to
// its password questions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bin/brosk/worker/secret_text.hpp"

namespace brosk {

// One result row of a finished item.
struct CreatedResult {
  std::filesystem::path archive;  // for a volume set, the first volume
  std::uint64_t files = 0;        // files packed, folders not counted
  std::uint64_t input_bytes = 0;
  std::uint64_t output_bytes = 0;  // all volumes together
  std::uint64_t volumes = 1;
  bool zip_aes = false;
};
struct ExtractedResult {
  std::filesystem::path archive;
  std::filesystem::path destination;  // the extracted file or folder
  std::uint64_t size = 0;
};
struct FailedResult {
  std::filesystem::path name;
  std::string message;  // in the user's language
};
struct SkippedResult {
  std::filesystem::path name;
};
using ItemResult = std::variant<CreatedResult, ExtractedResult, FailedResult, SkippedResult>;

// Job to window.
struct ProgressMessage {
  std::uint64_t index = 0;  // the item now handled, from 0
  std::uint64_t count = 1;
};
struct QuestionMessage {
  std::optional<std::string> archive_name;  // none: a new password is to be chosen
  bool wrong_password = false;
  bool opening = true;  // the password of an existing archive (one field), else a new one (two fields)
};
struct ItemMessage {
  ItemResult result;
};
struct FinishedMessage {
  bool cancelled = false;
};
using WorkerMessage = std::variant<ProgressMessage, QuestionMessage, ItemMessage, FinishedMessage>;

// Window to job: the password typed, or none (skipped, cancelled, or the window is closing).
using PasswordReply = std::optional<SecretText>;

}  // namespace brosk
