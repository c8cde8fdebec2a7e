#include "hand_over.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/file_time.hpp"
#include "core/io.hpp"
#include "locales/placeholders.hpp"
#include "messages.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/list_file.hpp"
#include "platform/process.hpp"
#include "platform/system_clock.hpp"
#include "platform/user_temp.hpp"
#include "program_location.hpp"
#include "selection.hpp"

namespace brosk::shell {

namespace {

// Past this many bytes the paths go through a list file.
constexpr std::size_t longest_argument_selection = 30000;

bool fits_one_line(const std::string& path) {
  return path.find('\n') == std::string::npos && (path.empty() || path.back() != '\r');
}

// Nanoseconds since 1970 of the precise clock (a multiple of 100); 0 before 1970.
std::uint64_t list_time_stamp() {
  const std::uint64_t ticks = precise_file_time_now();
  if (ticks < file_time_unix_epoch) return 0;
  const unsigned __int128 nanoseconds = static_cast<unsigned __int128>(ticks - file_time_unix_epoch) * 100;
  return static_cast<std::uint64_t>(nanoseconds);
}

// Writes the paths, joined by single line feeds, into a new list file of the user's temporary folder.
IoResult<std::filesystem::path> write_list_file(const std::vector<std::string>& paths) {
  auto folder = user_temp_folder();
  if (!folder) return std::unexpected(std::move(folder).error());
  const std::filesystem::path path = *folder / list_file_name(process_id(), list_time_stamp());
  // Exclusive and private: a name that is taken, or a link planted at it, is never written through.
  auto file = File::create_new(path, 0600);
  if (!file) return std::unexpected(std::move(file).error());
  std::string content;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) content.push_back('\n');
    content += paths[i];
  }
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  BROSK_TRY(write_all(*file, bytes));
  BROSK_TRY(file->close());
  return path;
}

bool selection_needs_list_file(const std::vector<std::string>& paths) {
  std::size_t total = 0;
  for (const std::string& path : paths) total += path.size() + 3;
  return total > longest_argument_selection && std::all_of(paths.begin(), paths.end(), fits_one_line);
}

}  // namespace

void hand_over(std::string_view verb, com::IShellItemArray* items) {
  const std::vector<std::string> paths = selected_paths(items);
  if (paths.empty()) return;
  const auto program = locate_program();
  if (!program) {
    show_error(translate_message(cannot_locate_program));
    return;
  }

  // Argument 0 is the program's own path.
  std::vector<std::string> arguments{program->native(), std::string(verb)};
  if (selection_needs_list_file(paths)) {
    auto list = write_list_file(paths);
    if (!list) {
      show_error(std::string(translate_message(cannot_pass_list)) + ":\n" + list.error().message());
      return;
    }
    arguments.push_back("--list");
    arguments.push_back(list->native());
  } else {
    arguments.insert(arguments.end(), paths.begin(), paths.end());
  }

  if (auto started = start_detached(arguments); !started)
    show_error(std::string(translate_message(cannot_start)) + " " + display_text(*program) + ":\n" +
               started.error().message());
}

}  // namespace brosk::shell
