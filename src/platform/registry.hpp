// The system registry, emulated: the current-user and the machine hive, each kept in one file under the
// registry folder (current_user.hive, local_machine.hive, each with a .lock file beside it). Every operation reads its hive afresh; every change is a read-modify-write of the whole
// hive under an exclusive lock on the hive's lock file, ending in an atomic rename, so that processes and
// threads sharing a hive never lose each other's changes and a reader always sees a complete hive.
//
// Key paths are names joined by backslashes ("Software\BROSK\Preferences"; "" is the hive's root). Key and
// value names compare without regard to letter case and keep the case they were created with. The empty
// value name is the key's default value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brosk {

enum class RegHive : std::uint8_t {
  CurrentUser,   // HKEY_CURRENT_USER
  LocalMachine,  // HKEY_LOCAL_MACHINE: writing needs an elevated process
};

enum class RegType : std::uint8_t {
  String,        // REG_SZ
  ExpandString,  // REG_EXPAND_SZ, kept as stored (never expanded)
  Dword,         // REG_DWORD
  Binary,        // REG_BINARY
  MultiString,   // REG_MULTI_SZ: the strings, each followed by a NUL (the list's final NUL is implied)
  DwordBigEndian,  // REG_DWORD_BIG_ENDIAN: `number` is the value the four stored bytes mean
};

// A typed value. Strings are UTF-8 and may hold NUL characters (stored as given; the terminator the
// system adds is implied, not part of `text`).
struct RegValue {
  RegType type = RegType::String;
  std::string text;                  // String, ExpandString, MultiString
  std::uint32_t number = 0;          // Dword, DwordBigEndian
  std::vector<std::uint8_t> bytes;   // Binary

  static RegValue string(std::string_view text) { return {RegType::String, std::string(text), 0, {}}; }
  static RegValue expand_string(std::string_view text) { return {RegType::ExpandString, std::string(text), 0, {}}; }
  static RegValue dword(std::uint32_t number) { return {RegType::Dword, {}, number, {}}; }
  static RegValue dword_big_endian(std::uint32_t number) { return {RegType::DwordBigEndian, {}, number, {}}; }
  // The list as the system stores it: "a", "b" give the text "a\0b\0".
  static RegValue multi_string(std::initializer_list<std::string_view> strings) {
    RegValue value{RegType::MultiString, {}, 0, {}};
    for (const std::string_view s : strings) {
      value.text += s;
      value.text += '\0';
    }
    return value;
  }
  static RegValue binary(std::vector<std::uint8_t> bytes) { return {RegType::Binary, {}, 0, std::move(bytes)}; }
  bool operator==(const RegValue&) const = default;
};

struct RegNamedValue {
  std::string name;  // as first stored
  RegValue value;
  bool operator==(const RegNamedValue&) const = default;
};

// A key, named by its hive and path; cheap to copy. Each call reaches the hive file anew, so a key deleted
// by anyone after it was opened makes the calls on it fail with NotFound. Safe for concurrent use.
//
// Errors of every call: InvalidInput for a malformed path (an empty name between backslashes, more than
// 512 levels); PermissionDenied for a change to the machine hive in a process that is not elevated;
// InvalidData when the hive file is damaged (it is then left as it is, never replaced by an empty hive);
// Unsupported for a hive file of a newer format; the system's error when the folder or file fails.
class RegKey {
 public:
  // Opens the key, creating it and any missing parents. A change (PermissionDenied in the machine hive
  // unless elevated), even when the key exists already.
  static IoResult<RegKey> create(RegHive hive, std::string_view path);
  // Opens an existing key for reading and writing; NotFound when it does not exist.
  static IoResult<RegKey> open(RegHive hive, std::string_view path);
  // Deletes the key with all its subkeys and values; NotFound when it does not exist, InvalidInput for the
  // root.
  static IoResult<void> delete_tree(RegHive hive, std::string_view path);

  RegHive hive() const { return hive_; }
  // The path as given when the key was created or opened.
  const std::string& path() const { return path_; }

  // The same as create and open with the path relative to this key.
  IoResult<RegKey> create_subkey(std::string_view path) const;
  IoResult<RegKey> open_subkey(std::string_view path) const;

  // The named value; NotFound when the key has no value of that name.
  IoResult<RegValue> value(std::string_view name) const;
  // Sets the named value, replacing the data and type of an existing one (whose name keeps its case).
  IoResult<void> set_value(std::string_view name, const RegValue& value) const;
  // Deletes the named value; NotFound when there is none.
  IoResult<void> delete_value(std::string_view name) const;

  // The names of the direct subkeys, ordered by name without regard to case.
  IoResult<std::vector<std::string>> subkey_names() const;
  // The values, in the order they were first set.
  IoResult<std::vector<RegNamedValue>> values() const;

 private:
  RegKey(RegHive hive, std::string path) : hive_(hive), path_(std::move(path)) {}
  RegHive hive_;
  std::string path_;
};

// The key HKEY_CLASSES_ROOT\<path> of the merged classes view: the current user's
// Software\Classes\<path> when that key exists, else the machine's. Like the system's view, a key is
// taken from one hive whole; values are not mixed. NotFound when neither hive has it. Safe for concurrent
// use.
IoResult<RegKey> open_classes_root_key(std::string_view path);

// The folder of the hive files: $BROSK_ROOT/registry, else $XDG_CONFIG_HOME/brosk/registry, else
// ~/.config/brosk/registry. Read from the environment on every call; NotFound when no home folder is known.
IoResult<std::filesystem::path> registry_folder();

// Whether this process may change the machine hive (and the machine-wide desktop files): the switch set by
// set_registry_elevated, else, under BROSK_ROOT, the environment (BROSK_ELEVATED=1), and on the real
// system whether the process runs as root. Safe for concurrent use.
bool registry_elevated();
// Marks the process elevated or not; nullopt follows the environment again. For tests.
void set_registry_elevated(std::optional<bool> elevated);

// Makes every change to the key at `path` in the hive, or below it, fail with an I/O error, as a failing
// disk would, so that tests can see what a failure half-way leaves behind; nullopt ends it.
struct RegWriteFailure {
  RegHive hive;
  std::string path;
};
void set_registry_write_failure_for_testing(std::optional<RegWriteFailure> failure);

}  // namespace brosk
