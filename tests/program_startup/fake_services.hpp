// Startup services that record what the command line asks of them, with scripted answers.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bin/brosk/startup/command_line.hpp"

namespace brosk::test {

// Gives startup code scripted answers and keeps a written record of its requests, so a test sets
// fields first, runs the code and then compares the logs. FakeIntegration writes its requests as
// lines of text into calls; operations that can fail share one switch, while queries answer from
// fields of their own. FakeServices holds a FakeIntegration and adds list files, error boxes and
// window attempts, logged in events. The two logs are separate, so they do not show how an
// integration call and an event were ordered against each other. Nothing empties them between
// runs.
class FakeIntegration final : public SystemIntegration {
 public:
  std::vector<std::string> calls;
  // Decides the outcome of the operations that go through result(): false makes them fail with
  // "refused". The queries do not look at it.
  bool succeed = true;
  bool shell_dll_present = true;
  bool package_files_present = true;
  bool windows11 = false;
  bool menu_disabled = false;
  // Three answers are possible: true, false, or std::nullopt for a query that yields nothing. The
  // default is an optional that holds false, so testing the optional itself gives true.
  std::optional<bool> package_registered = false;
  bool trusted_everywhere = false;

  std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path& folder) override {
    calls.push_back("find_shell_dll " + folder.string());
    if (!shell_dll_present) return std::nullopt;
    // The path is put together without touching the disk, so a test may use a folder that does not
    // exist: "/opt/brosk" gives "/opt/brosk/libbrosk_shell.so".
    return folder / "libbrosk_shell.so";
  }
  IntegrationResult register_shell_integration(ShellScope scope, const std::filesystem::path& program,
                                               const std::filesystem::path& library) override {
    // Tests match this text exactly, so the order scope, program, library and the single spaces
    // are part of the contract.
    return result("register_shell " + scope_name(scope) + " " + program.string() + " " + library.string());
  }
  IntegrationResult unregister_shell_integration(ShellScope scope) override {
    return result("unregister_shell " + scope_name(scope));
  }
  std::optional<SparsePackageFiles> find_sparse_package_files(const std::filesystem::path& folder) override {
    calls.push_back("find_sparse_package_files " + folder.string());
    if (!package_files_present) return std::nullopt;
    return SparsePackageFiles{folder / "BROSK.msix", folder / "brosk-signing.cer", folder};
  }
  bool is_windows11() override {
    calls.push_back("is_windows11");
    return windows11;
  }
  bool is_windows11_menu_disabled() override {
    calls.push_back("is_windows11_menu_disabled");
    return menu_disabled;
  }
  IntegrationResult register_sparse_package(const std::filesystem::path& package,
                                            const std::filesystem::path& folder) override {
    return result("register_sparse " + package.string() + " " + folder.string());
  }
  std::optional<bool> query_sparse_package() override {
    calls.push_back("query_sparse");
    return package_registered;
  }
  IntegrationResult unregister_sparse_package() override { return result("unregister_sparse"); }
  bool is_certificate_trusted_everywhere(std::string_view thumbprint) override {
    calls.push_back("is_trusted " + std::string(thumbprint));
    return trusted_everywhere;
  }
  IntegrationResult request_trust_certificate(const std::filesystem::path& certificate,
                                              std::string_view thumbprint) override {
    return result("request_trust " + certificate.string() + " " + std::string(thumbprint));
  }
  IntegrationResult request_untrust_certificate(std::string_view thumbprint) override {
    return result("request_untrust " + std::string(thumbprint));
  }
  IntegrationResult trust_certificate_now(const std::filesystem::path& certificate) override {
    return result("trust_now " + certificate.string());
  }
  IntegrationResult untrust_certificate_now(std::string_view thumbprint) override {
    return result("untrust_now " + std::string(thumbprint));
  }
  IntegrationResult install_per_user() override { return result("install"); }
  IntegrationResult uninstall_per_user() override { return result("uninstall"); }

 private:
  static std::string scope_name(ShellScope scope) { return scope == ShellScope::Machine ? "machine" : "user"; }
  // Logs the call before looking at succeed, so a refused operation appears in calls just like one
  // that worked.
  IntegrationResult result(std::string call) {
    calls.push_back(std::move(call));
    if (succeed) return {};
    return std::unexpected(std::string("refused"));
  }
};

// Holds the scripted files and window answers, and logs what the startup code does with them.
class FakeServices final : public StartupServices {
 public:
  FakeIntegration integration_fake;
  // The list files that exist, by path, with their content; a path missing here cannot be read.
  std::map<std::filesystem::path, std::string> files;
  // Consulted separately from files: a path can be listed here and still fail to read.
  std::set<std::filesystem::path> hand_over;
  // What happened, in order: "read X", "remove X", "box: TEXT", "window PAINTER".
  std::vector<std::string> events;
  // The modes of the window attempts, failed ones included, in the order of the "window" lines in
  // events.
  std::vector<LaunchMode> windows;
  // Answers of the window attempts, in order; an empty queue means success.
  std::deque<std::expected<void, std::string>> window_results;
  IoResult<std::filesystem::path> own_path = std::filesystem::path("/opt/brosk/brosk");

  SystemIntegration& integration() override { return integration_fake; }
  IoResult<std::filesystem::path> own_program_path() override { return own_path; }
  IoResult<std::string> read_list_file(const std::filesystem::path& path) override {
    events.push_back("read " + path.string());
    auto found = files.find(path);
    // The same failure a missing file gives on Linux, where error 2 is ENOENT.
    if (found == files.end()) return io_fail(IoError::from_os(IoErrorKind::NotFound, 2, "No such file or directory"));
    return found->second;
  }
  bool is_hand_over_list_file(const std::filesystem::path& path) override { return hand_over.count(path) > 0; }
  void remove_file(const std::filesystem::path& path) override {
    events.push_back("remove " + path.string());
    // A later read of this path then fails as not found. Removing an unknown path is still logged
    // but changes nothing else.
    files.erase(path);
  }
  void show_error_box(const std::string& text) override { events.push_back("box: " + text); }
  std::expected<void, std::string> run_window(LaunchMode mode, Painter painter) override {
    events.push_back(painter == Painter::OpenGl ? "window OpenGL" : "window SDL");
    windows.push_back(std::move(mode));
    if (window_results.empty()) return {};
    // Copied before the pop, which destroys the front element. With a queue of one error, the
    // first attempt fails and the second, finding the queue empty, succeeds.
    auto result = window_results.front();
    window_results.pop_front();
    return result;
  }
};

}  // namespace brosk::test
