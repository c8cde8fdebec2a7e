/*
 * Builds the emulated system in the constructor, resets the process-wide overrides in the
 * destructor, and supplies the helpers that turn files, folders and registry keys into text. Tests
 * compare these texts before and after an operation, so the dumps are meant to be stable and to
 * show each difference that matters. The environment is pointed into the temporary root before any
 * file is written or any override is set.
 */
#include "integration/integration_fixture.hpp"

#include <algorithm>
#include <map>

#include "integration/certificate_file.hpp"
#include "locales/language.hpp"
#include "platform/package_manager.hpp"
#include "platform/deliverables.hpp"
#include "platform/program_files.hpp"

namespace brosk::test {

IntegrationTest::IntegrationTest() {
  env_.set("BROSK_ROOT", root_.path().string());
  // An inherited elevation flag would change what the emulation allows, so it is unset rather than
  // left to the caller's environment.
  env_.set("BROSK_ELEVATED", std::nullopt);
  data_home_ = root_ / "data";
  env_.set("XDG_DATA_HOME", data_home_.string());
  env_.set("XDG_CONFIG_HOME", (root_ / "config").string());
  env_.set("XDG_CACHE_HOME", (root_ / "cache").string());
  env_.set("XDG_RUNTIME_DIR", std::nullopt);
  std::filesystem::create_directories(root_ / "system");
  set_registry_elevated(std::nullopt);
  set_current_language(UiLanguage::En);
  app_dir_ = root_ / "app dir";
  program_ = app_dir_ / std::string(program_file_name);
  library_ = app_dir_ / std::string(shell_library_file_name);
  write_recording_program(program_);
  write_file(library_, "library image");
  set_own_program_path_for_testing(program_);
}

// These settings live outside the fixture's members and would leak into the next test. The members
// are destroyed after this body, env_ before root_, as they are declared in the opposite order.
IntegrationTest::~IntegrationTest() {
  set_registry_elevated(std::nullopt);
  set_registry_write_failure_for_testing(std::nullopt);
  set_own_program_path_for_testing(std::nullopt);
  set_package_manager_factory_for_testing({});
  set_signing_thumbprint_for_testing(std::nullopt);
  clear_language_cache();
}

// The script finds its folder from $0 and quotes each use, so odd folder names work. Every run
// truncates the records, leaving only the last one. "elevated" is written before "args", so
// whoever waits for "args" finds both. A run without arguments leaves "args" empty.
void IntegrationTest::write_recording_program(const std::filesystem::path& path) {
  write_file(path,
             "#!/bin/sh\n"
             "d=$(dirname \"$0\")\n"
             "printf '%s\\n' \"${BROSK_ELEVATED:-}\" > \"$d/elevated\"\n"
             "for a do printf '%s\\n' \"$a\"; done > \"$d/args\"\n"
             "if [ -f \"$d/exit-code\" ]; then exit \"$(cat \"$d/exit-code\")\"; fi\n");
  std::filesystem::permissions(path, std::filesystem::perms(0755));
}

std::string IntegrationTest::text_of(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return "";
  const auto bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string IntegrationTest::recorded_arguments(const std::filesystem::path& program) {
  return text_of(program.parent_path() / "args");
}

namespace {

// Strings are shown as they are, without escaping inner quotes; multi-strings and binary values
// show only their size in bytes, so a change of content at equal length does not appear.
std::string value_text(const RegValue& value) {
  switch (value.type) {
    case RegType::String: return "sz \"" + value.text + "\"";
    case RegType::ExpandString: return "expand_sz \"" + value.text + "\"";
    case RegType::MultiString: return "multi_sz (" + std::to_string(value.text.size()) + " bytes)";
    case RegType::Dword: return "dword " + std::to_string(value.number);
    case RegType::DwordBigEndian: return "dword_be " + std::to_string(value.number);
    case RegType::Binary: return "binary (" + std::to_string(value.bytes.size()) + " bytes)";
  }
  return "?";
}

// Goes depth first: a key's full path, its values, then each subkey in turn. A key whose values or
// subkeys cannot be read simply adds nothing for them.
void dump_key(const RegKey& key, std::string& out) {
  out += key.path() + "\n";
  if (auto values = key.values())
    for (const RegNamedValue& value : *values)
      out += "  " + (value.name.empty() ? std::string("(default)") : value.name) + " = " + value_text(value.value) + "\n";
  if (auto names = key.subkey_names())
    for (const std::string& name : *names)
      if (auto child = key.open_subkey(name)) dump_key(*child, out);
}

}  // namespace

std::string IntegrationTest::dump_keys(RegHive hive, const std::string& path) {
  std::string out;
  if (auto key = RegKey::open(hive, path)) dump_key(*key, out);
  return out;
}

std::string IntegrationTest::dump_tree(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return {};
  // The map sorts by relative path, which makes two dumps comparable although directory iteration
  // has no fixed order.
  std::map<std::string, std::string> items;
  for (auto it = std::filesystem::recursive_directory_iterator(folder); it != std::filesystem::end(it); ++it) {
    const std::string name = std::filesystem::relative(it->path(), folder).string();
    // Links are tested first because is_directory follows them: a link to a folder would otherwise
    // be listed as a folder and its target lost.
    if (it->is_symlink())
      items[name] = " -> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      items[name + "/"] = "";
    else {
      const auto bytes = read_file(it->path());
      const auto perms = std::filesystem::status(it->path()).permissions();
      const bool executable = (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
      items[name] = std::string(executable ? " (x)" : "") + "\n" + std::string(bytes.begin(), bytes.end());
    }
  }
  std::string out;
  // Gives "== a/" for a folder, "== a/l -> /x" for a link and "== a/run (x)" followed by the
  // content for an executable file.
  for (const auto& [name, content] : items) out += "== " + name + content + "\n";
  return out;
}

}  // namespace brosk::test
