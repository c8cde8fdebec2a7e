#include "bin/brosk/worker/extract_job.hpp"

#include <set>

#include "actions/kind_detection.hpp"
#include "core/utf8.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

// The key two paths of one archive share: its components, "." left out.
std::vector<std::string> components_of(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    parts.push_back(text);
  }
  if (path.native().starts_with('/')) parts.insert(parts.begin(), "/");
  return parts;
}

std::filesystem::path archive_key(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (!is_valid_utf8(name)) return path;
  const auto volume = parse_volume_name(name);
  if (!volume) return path;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  return folder / (volume->first + ".001");
}

std::span<const std::uint8_t> bytes_of(const SecretText& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.view().data()), text.size()};
}

std::optional<SecretText> copy_of(const std::optional<SecretText>& text) {
  if (!text) return std::nullopt;
  return SecretText(text->view());
}

}  // namespace

std::vector<std::filesystem::path> unique_archives(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> kept;
  std::set<std::vector<std::string>> seen;
  for (const auto& path : paths)
    if (seen.insert(components_of(archive_key(path))).second) kept.push_back(path);
  return kept;
}

bool run_unpack_job(JobContext& context, const std::vector<std::filesystem::path>& archives,
                    const ExtractAttempt& attempt) {
  const std::vector<std::filesystem::path> list = unique_archives(archives);
  std::optional<SecretText> remembered;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (context.progress->cancel_requested()) return true;
    const std::filesystem::path& archive = list[i];
    send_worker_message(context, ProgressMessage{i, list.size()});
    const std::string display = utf8_lossy(archive.filename().native());

    std::optional<SecretText> current;
    if (kind_of_path(archive).archive == ArchiveKind::Klna) {
      current = remembered ? copy_of(remembered) : ask_ui_and_wait(context, true, display, false);
      if (!current) {
        send_worker_message(context, ItemMessage{SkippedResult{archive}});
        continue;
      }
    }
    for (;;) {
      std::optional<std::span<const std::uint8_t>> password;
      if (current) password = bytes_of(*current);
      auto outcome = attempt(archive, password, *context.progress);
      if (outcome) {
        send_worker_message(context, ItemMessage{ExtractedResult{archive, outcome->destination, outcome->size}});
        if (current) remembered = std::move(current);
        break;
      }
      const ActionError::Kind kind = outcome.error().kind();
      if (kind == ActionError::Kind::Cancelled) return true;
      if (kind == ActionError::Kind::PasswordRequired || kind == ActionError::Kind::WrongPassword) {
        current.reset();
        current = ask_ui_and_wait(context, true, display, kind == ActionError::Kind::WrongPassword);
        if (!current) {
          send_worker_message(context, ItemMessage{SkippedResult{archive}});
          break;
        }
        continue;
      }
      send_worker_message(context, ItemMessage{FailedResult{archive, display_action_error(outcome.error())}});
      break;
    }
  }
  return context.progress->cancel_requested();
}

}  // namespace brosk
