#include "bin/brosk/startup/command_line.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "core/utf8.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

using std::filesystem::path;

// What the command line ends in, when it does not end in an exit code at once.
struct Stop {
  std::string message;
};

bool any_argument_is(std::span<const std::string> args, std::initializer_list<std::string_view> words) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
    return std::find(words.begin(), words.end(), arg) != words.end();
  });
}

bool quiet(std::span<const std::string> args) { return any_argument_is(args, {"/S", "--quiet"}); }

int exit_code(const IntegrationResult& result) { return result ? 0 : 1; }

std::string argument_text(std::span<const std::string> args, std::size_t index) {
  return index < args.size() ? utf8_lossy(args[index]) : std::string();
}

std::string usage_text() {
  return localized(
      "BROSK — ZIP-архіватор із шифруванням «Калина».\n\nЗапускайте з контекстного меню файлового менеджера "
      "(ПКМ → BROSK) або без параметрів — для встановлення.",
      "BROSK — ZIP archiver with Kalyna encryption.\n\nRun it from the file manager's context menu "
      "(right-click → BROSK) or without parameters to install.");
}

bool is_white_space_only(std::string_view line) {
  while (!line.empty()) {
    const Utf8Step step = decode_utf8(line);
    if (!u_isUWhiteSpace(static_cast<UChar32>(step.code_point))) return false;
    line.remove_prefix(step.length);
  }
  return true;
}

// The folder of a program path; empty when the path has none.
path folder_of(const path& program) { return program.parent_path(); }

// A registration or certificate option (argument 1 is one of them): its exit code, or the one message an
// option can show (the program's own path unknown to --register-shell).
std::variant<int, Stop> run_option(std::span<const std::string> args, const std::string& first,
                                   StartupServices& services) {
  SystemIntegration& integration = services.integration();
  const ShellScope scope = any_argument_is(args, {"--machine"}) ? ShellScope::Machine : ShellScope::CurrentUser;
  const std::string second = argument_text(args, 2);
  if (first == "--register-shell") {
    auto program = services.own_program_path();
    if (!program) return Stop{program.error().message()};
    auto library = integration.find_shell_dll(folder_of(*program));
    if (!library) return 1;
    return exit_code(integration.register_shell_integration(scope, *program, *library));
  }
  if (first == "--unregister-shell") return exit_code(integration.unregister_shell_integration(scope));
  if (first == "--unregister-sparse") return exit_code(integration.unregister_sparse_package());
  if (first == "--untrust-cert") return exit_code(integration.request_untrust_certificate(second));
  if (first == "--trust-cert-now")
    return exit_code(integration.trust_certificate_now(args.size() > 2 ? path(args[2]) : path()));
  if (first == "--trust-cert" || first == "--register-sparse") {
    auto program = services.own_program_path();
    const path folder = program ? folder_of(*program) : path();
    if (first == "--trust-cert") {
      if (integration.is_certificate_trusted_everywhere(second)) return 0;
      auto files = integration.find_sparse_package_files(folder);
      if (!files) return 0;
      return exit_code(integration.request_trust_certificate(files->certificate, second));
    }
    auto files = integration.find_sparse_package_files(folder);
    if (integration.is_windows11()) {
      if (integration.is_windows11_menu_disabled() || !files) return 0;
      return exit_code(integration.register_sparse_package(files->package, folder));
    }
    if (integration.query_sparse_package().value_or(false)) (void)integration.unregister_sparse_package();
    return 0;
  }
  return exit_code(integration.untrust_certificate_now(second));  // --untrust-cert-now, the last option
}

bool is_option(const std::string& first) {
  static constexpr std::string_view options[] = {
      "--trust-cert",       "--untrust-cert",       "--register-shell",    "--trust-cert-now",
      "--register-sparse",  "--unregister-shell",   "--untrust-cert-now",  "--unregister-sparse"};
  return std::find(std::begin(options), std::end(options), first) != std::end(options);
}

// A path as given, without the separators a shell's completion leaves after a folder's name ("b/" is the
// folder b, whose name the archive takes); a path of separators alone stays as it is.
path without_trailing_separators(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return path(std::move(text));
}

// Reads one list file into the paths; deletes it after a successful read when it is a hand-over file.
std::optional<Stop> add_list_file(const path& list, std::vector<path>& paths, StartupServices& services) {
  auto text = services.read_list_file(list);
  if (text && !is_valid_utf8(*text)) text = io_fail(IoErrorKind::InvalidData, "the file is not valid UTF-8 text");
  if (!text) return Stop{list_file_error(text.error())};
  // Only a file the context-menu library wrote into the user's temporary folder is deleted: any other
  // operand may be a file of the user's that merely follows a literal "--list" (a glob can produce one).
  if (services.is_hand_over_list_file(list)) services.remove_file(list);
  for (path& line : list_file_paths(*text)) paths.push_back(without_trailing_separators(line.native()));
  return std::nullopt;
}

// Collects the paths from argument 2 on, or stops with a message.
std::variant<std::vector<path>, Stop> collect_paths(std::span<const std::string> args, StartupServices& services) {
  std::vector<path> paths;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] != "--list") {
      paths.push_back(without_trailing_separators(args[i]));
      continue;
    }
    if (i + 1 >= args.size())
      return Stop{localized("після --list очікується шлях до файлу", "a file path is expected after --list")};
    if (auto stop = add_list_file(path(args[++i]), paths, services)) return *stop;
  }
  return paths;
}

// The launch mode of a verb, or a stop with the usage or the "Unknown action" message.
std::variant<LaunchMode, Stop> verb_mode(std::span<const std::string> args, StartupServices& services) {
  auto collected = collect_paths(args, services);
  if (auto* stop = std::get_if<Stop>(&collected)) return *stop;
  auto& paths = std::get<std::vector<path>>(collected);
  if (paths.empty()) return Stop{usage_text()};
  const std::string& verb = args[1];
  if (verb == "add") return LaunchMode(AddLaunch{std::move(paths)});
  if (verb == "pack") return LaunchMode(JobLaunch{PackRequest{std::move(paths), false}});
  if (verb == "pack-enc") return LaunchMode(JobLaunch{PackRequest{std::move(paths), true}});
  if (verb == "unpack") return LaunchMode(JobLaunch{UnpackRequest{std::move(paths)}});
  return Stop{std::string(localized("Невідома дія", "Unknown action")) + " «" + utf8_lossy(verb) + "».\n\n" +
              usage_text()};
}

int show_stop(const Stop& stop, std::span<const std::string> args, StartupServices& services) {
  if (quiet(args)) return 1;
  services.show_error_box(stop.message);
  return 0;
}

int open_window(const LaunchMode& mode, StartupServices& services) {
  const LaunchMode copy = mode;
  auto first = services.run_window(mode, Painter::OpenGl);
  if (first) return 0;
  auto second = services.run_window(copy, Painter::Sdl);
  if (second) return 0;
  // Shown whatever the quiet flag says: the user asked for a window and must learn why none came.
  services.show_error_box(std::string(localized("Не вдалося відкрити вікно.", "Could not open the window.")) +
                          "\n\nOpenGL: " + first.error() + "\nSDL2: " + second.error());
  return 0;
}

}  // namespace

std::string list_file_error(const IoError& error) {
  return std::string(localized("список файлів", "file list")) + ": " + error.message();
}

std::vector<path> list_file_paths(std::string_view text) {
  std::vector<path> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    if (!is_white_space_only(line)) paths.emplace_back(std::string(line));
  }
  return paths;
}

int run_command_line(std::span<const std::string> args, StartupServices& services) {
  if (args.size() < 2) return open_window(HomeLaunch{false}, services);
  // Options and verbs are compared as exact bytes; argument 1 as text only for the messages.
  const std::string& first = args[1];
  if (is_option(first)) {
    auto outcome = run_option(args, first, services);
    if (auto* stop = std::get_if<Stop>(&outcome)) return show_stop(*stop, args, services);
    return std::get<int>(outcome);
  }
  const bool silent = quiet(args);
  if (first == "setup") return open_window(HomeLaunch{false}, services);
  if (first == "--install") {
    if (silent) return exit_code(services.integration().install_per_user());
    return open_window(HomeLaunch{false}, services);
  }
  if (first == "--uninstall") {
    if (silent) return exit_code(services.integration().uninstall_per_user());
    return open_window(HomeLaunch{true}, services);
  }
  auto mode = verb_mode(args, services);
  if (auto* stop = std::get_if<Stop>(&mode)) return show_stop(*stop, args, services);
  return open_window(std::get<LaunchMode>(mode), services);
}

}  // namespace brosk
