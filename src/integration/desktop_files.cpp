#include "integration/desktop_files.hpp"

#include <array>

#include "core/utf8.hpp"
#include "locales/language.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

// The mark every file carries; is_our_desktop_file looks for it at the file's start.
constexpr std::string_view mark = "Written by BROSK when it registered with the desktop; removed when it unregisters.";
constexpr std::size_t mark_window = 256;

// The archive kinds the program reads, by their shared-mime-info names, and its own .klna type.
constexpr std::array<std::string_view, 22> opened_types = {
    "application/zip",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-tar",
    "application/x-compressed-tar",
    "application/x-bzip-compressed-tar",
    "application/x-xz-compressed-tar",
    "application/x-lzma-compressed-tar",
    "application/x-lzip-compressed-tar",
    "application/x-zstd-compressed-tar",
    "application/x-lz4-compressed-tar",
    "application/gzip",
    "application/x-bzip",
    "application/x-xz",
    "application/x-lzma",
    "application/x-lzip",
    "application/zstd",
    "application/x-lz4",
    "application/vnd.ms-cab-compressed",
    "application/x-lha",
    "application/x-cd-image",
    "application/x-arj",
};

constexpr TextPair klna_type_name = {"Зашифрований архів BROSK (Калина)", "BROSK encrypted archive (Kalyna)"};

// One Exec argument: quoted, with the characters the quoting reserves escaped, '%' doubled (it starts a
// field code), and then a desktop-entry string's own escape for the backslash.
std::string exec_argument(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (const char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

}  // namespace

IoResult<std::string> desktop_entry_text(const std::filesystem::path& program) {
  const std::string& path = program.native();
  if (!is_valid_utf8(path))
    return io_fail(IoErrorKind::InvalidInput, "the program's path is not UTF-8, so no desktop entry can name it");
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return io_fail(IoErrorKind::InvalidInput, "the program's path holds a control character");
  std::string text = "# " + std::string(mark) + "\n";
  text += "[Desktop Entry]\nType=Application\nName=BROSK\n";
  text += "Exec=" + exec_argument(path) + " unpack %F\n";
  text += "Terminal=false\nCategories=Utility;Archiving;Compression;\nMimeType=";
  for (const std::string_view type : opened_types) (text += type) += ';';
  (text += klna_mime_type) += ";\n";
  return text;
}

std::string mime_package_text() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + std::string(mark) + " -->\n";
  text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  text += "  <mime-type type=\"" + std::string(klna_mime_type) + "\">\n";
  text += "    <comment>" + xml_text(klna_type_name.en) + "</comment>\n";
  for (const UiLanguage language : all_languages) {
    if (language == UiLanguage::En) continue;
    const std::string_view name = language == UiLanguage::Uk ? klna_type_name.uk
                                                             : translate(language, klna_type_name.en).value_or(klna_type_name.en);
    text += "    <comment xml:lang=\"" + std::string(language_code(language)) + "\">" + xml_text(name) + "</comment>\n";
  }
  text += "    <glob pattern=\"*.klna\"/>\n  </mime-type>\n</mime-info>\n";
  return text;
}

std::string file_manager_script_text(const std::filesystem::path& program, std::string_view verb) {
  std::string text = "#!/bin/sh\n# " + std::string(mark) + "\n";
  text +=
      "for item do\n"
      "  case $item in /*) ;; *) item=$PWD/$item ;; esac\n"
      "  set -- \"$@\" \"$item\"\n"
      "  shift\n"
      "done\n";
  text += "exec " + shell_quoted(program.native()) + " " + std::string(verb) + " \"$@\"\n";
  return text;
}

bool is_our_desktop_file(std::string_view text) {
  return text.substr(0, mark_window).find(mark) != std::string_view::npos;
}

}  // namespace brosk
