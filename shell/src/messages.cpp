#include "messages.hpp"

#include <array>
#include <string>

#include "locales/language.hpp"
#include "platform/desktop/message_box.hpp"

namespace brosk::shell {

namespace {

struct MessageRow {
  std::string_view english;
  std::array<std::string_view, 5> texts;  // de, fr, it, es, pl
};

// The program is named by its file name here, which has no ".exe".
constexpr MessageRow message_table[] = {
    {"Could not locate brosk.",
     {"brosk wurde nicht gefunden.", "Impossible de localiser brosk.", "Impossibile individuare brosk.",
      "No se pudo localizar brosk.", "Nie można odnaleźć brosk."}},
    {"Could not pass the file list",
     {"Die Dateiliste konnte nicht übergeben werden", "Impossible de transmettre la liste des fichiers",
      "Impossibile passare l'elenco dei file", "No se pudo pasar la lista de archivos",
      "Nie można przekazać listy plików"}},
    {"Could not start",
     {"Fehler beim Starten von", "Impossible de lancer", "Impossibile avviare", "No se pudo iniciar",
      "Nie można uruchomić"}},
};

}  // namespace

unsigned read_ui_language() { return static_cast<unsigned>(current_language()); }

std::string_view translate_message(ShellMessage message) {
  const unsigned language = read_ui_language();
  if (language == 0) return message.uk;
  if (language == 1) return message.en;
  for (const MessageRow& row : message_table)
    if (row.english == message.en) return row.texts[language - 2];
  return message.en;
}

void show_error(std::string_view text) { show_error_box(std::string(text)); }

}  // namespace brosk::shell
