// The small registry operations the integration code is written in: reads that never fail, deletes that
// take a missing key as done, and the preference writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/registry.hpp"

namespace brosk {

// Where a read looks: one hive, or the merged classes view (HKEY_CLASSES_ROOT).
enum class RegRoot : std::uint8_t { CurrentUser, LocalMachine, ClassesRoot };

inline RegRoot reg_root(RegHive hive) {
  return hive == RegHive::LocalMachine ? RegRoot::LocalMachine : RegRoot::CurrentUser;
}

// Opens an existing key for reading; NotFound when it does not exist.
IoResult<RegKey> open_reg_key(RegRoot root, std::string_view path);

// Sets a REG_SZ (the empty name: the key's default value) or a REG_DWORD value.
IoResult<void> set_reg_string(const RegKey& key, std::string_view name, std::string_view text);
IoResult<void> set_reg_dword(const RegKey& key, std::string_view name, std::uint32_t number);

// The text of a REG_SZ, REG_EXPAND_SZ (as stored, not expanded) or REG_MULTI_SZ value, with every
// trailing NUL removed, ill-formed text mended to U+FFFD and, in a list, the NULs between the strings
// turned into line feeds. Nothing when the key or value is missing, of another type or unreadable.
std::optional<std::string> read_reg_string(RegRoot root, std::string_view path, std::string_view name);

// Deletes a key with everything below it. A key that is not there counts as deleted; any other failure
// is returned.
IoResult<void> delete_reg_tree(RegHive root, std::string_view path);

// Sets the named REG_SZ value under the current user's preferences key, creating the key when missing.
IoResult<void> write_pref_string(std::string_view name, std::string_view text);

}  // namespace brosk
