// The command table of the context menu: the five commands of the "BROSK" submenu in menu order, with
// their verbs for the program, titles in the seven interface languages, canonical names, icons and the
// rule that hides a command that does not fit the selection. Constant; rows are never made or freed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brosk::shell {

enum class VisibilityRule : std::uint8_t {
  Always = 0,           // any selection with a file-system path
  ArchiveSelected = 1,  // at least one item named like an archive the program extracts
  KlnaSelected = 2,     // at least one .klna container
};

struct ShellCommandEntry {
  std::string_view verb;                    // the program's first argument
  std::array<std::string_view, 7> titles;   // uk, en, de, fr, it, es, pl
  std::string_view canonical_name;          // a GUID in registry text form
  std::uint16_t icon_id;                    // icon group of the program file
  VisibilityRule visibility;
};

inline constexpr std::size_t command_count = 5;
// Rows 2 and 4 share the verb unpack: the program tells a .klna container from other archives itself.
inline constexpr std::array<ShellCommandEntry, command_count> command_table = {{
    {"add",
     {"Додати в архів…", "Add to archive…", "Zum Archiv hinzufügen…", "Ajouter à l'archive…",
      "Aggiungi all'archivio…", "Añadir al archivo…", "Dodaj do archiwum…"},
     "{5FB77A25-0BF5-4EA9-89F5-65555B124EAE}", 105, VisibilityRule::Always},
    {"pack",
     {"Архівувати", "Archive", "Archivieren", "Archiver", "Archivia", "Archivar", "Archiwizuj"},
     "{B52BA68C-D00E-46C8-B2E6-17B65F6C79EC}", 101, VisibilityRule::Always},
    {"unpack",
     {"Розархівувати", "Extract", "Entpacken", "Extraire", "Estrai", "Extraer", "Wypakuj"},
     "{1D9EB609-B792-47B6-8ABD-6D24354CC26C}", 103, VisibilityRule::ArchiveSelected},
    {"pack-enc",
     {"Зашифрувати + архівувати", "Encrypt + archive", "Verschlüsseln + archivieren", "Chiffrer + archiver",
      "Cifra + archivia", "Cifrar + archivar", "Zaszyfruj + archiwizuj"},
     "{00579DD0-1B08-4227-BEB4-6C0219BF05FE}", 102, VisibilityRule::Always},
    {"unpack",
     {"Розпакувати + розшифрувати", "Decrypt + extract", "Entschlüsseln + entpacken", "Déchiffrer + extraire",
      "Decifra + estrai", "Descifrar + extraer", "Odszyfruj + wypakuj"},
     "{783019C2-08FD-40F7-9AF4-9A13FD1B8517}", 104, VisibilityRule::KlnaSelected},
}};

// The cascading entry itself: its title in every language, and the program's own icon.
inline constexpr std::string_view root_title = "BROSK";
inline constexpr std::uint16_t root_icon_id = 1;

// Extensions of the rule ArchiveSelected, lower case; "klna" is the one of KlnaSelected.
inline constexpr std::array<std::string_view, 23> archive_extensions = {
    "zip", "7z", "rar", "tar", "tgz", "tbz", "tbz2", "txz", "tlz", "tzst", "tlz4", "gz",
    "bz2", "xz", "lzma", "lz", "zst", "lz4", "cab", "lzh", "lha", "iso", "arj"};
inline constexpr std::string_view klna_extension = "klna";

}  // namespace brosk::shell
