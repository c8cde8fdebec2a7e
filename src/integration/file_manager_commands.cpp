#include "integration/file_manager_commands.hpp"

namespace brosk {
namespace {

// Titles in the order uk, en, de, fr, it, es, pl.
constexpr std::array<FileManagerCommand, 5> commands = {{
    {"add",
     {"Додати в архів…", "Add to archive…", "Zum Archiv hinzufügen…", "Ajouter à l'archive…",
      "Aggiungi all'archivio…", "Añadir al archivo…", "Dodaj do archiwum…"}},
    {"pack", {"Архівувати", "Archive", "Archivieren", "Archiver", "Archivia", "Archivar", "Archiwizuj"}},
    {"unpack", {"Розархівувати", "Extract", "Entpacken", "Extraire", "Estrai", "Extraer", "Wypakuj"}},
    {"pack-enc",
     {"Зашифрувати + архівувати", "Encrypt + archive", "Verschlüsseln + archivieren", "Chiffrer + archiver",
      "Cifra + archivia", "Cifrar + archivar", "Zaszyfruj + archiwizuj"}},
    {"unpack",
     {"Розпакувати + розшифрувати", "Decrypt + extract", "Entschlüsseln + entpacken", "Déchiffrer + extraire",
      "Decifra + estrai", "Descifrar + extraer", "Odszyfruj + wypakuj"}},
}};

}  // namespace

std::span<const FileManagerCommand> file_manager_commands() { return commands; }

std::string_view command_title(const FileManagerCommand& command) {
  return command.titles[static_cast<std::size_t>(interface_language())];
}

}  // namespace brosk
