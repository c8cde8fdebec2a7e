/*
 * Finds or creates an HTML help file in the interface language and has the desktop open it. A file
 * beside the program is preferred; otherwise the page built into the program is copied to the
 * user's temporary folder, and a copy that already matches is used again. open_help_page drives
 * these steps and passes the first failure to the caller's report function, so nothing is opened
 * after an error.
 */
#include "bin/brosk/app/help_page.hpp"

#include <fmt/format.h>

#include <atomic>
#include <span>

#include "core/io.hpp"
#include "locales/localized.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/program_files.hpp"
#include "platform/user_temp.hpp"
#include "platform/deliverables.hpp"

// The pages as the build assembles them (cmake/help_pages.cmake), in the order of UiLanguage.
extern "C" {
// Each pair marks the first byte of a page and the place just past its last one, so the length is
// their distance and no terminating zero is needed.
extern const char brosk_help_uk_begin[], brosk_help_uk_end[];
extern const char brosk_help_en_begin[], brosk_help_en_end[];
extern const char brosk_help_de_begin[], brosk_help_de_end[];
extern const char brosk_help_fr_begin[], brosk_help_fr_end[];
extern const char brosk_help_it_begin[], brosk_help_it_end[];
extern const char brosk_help_es_begin[], brosk_help_es_end[];
extern const char brosk_help_pl_begin[], brosk_help_pl_end[];
}

namespace brosk {
namespace {

namespace fs = std::filesystem;

// Ukrainian is the unmarked language: its file is BROSK-Help.html, while the others add a hyphen
// and their code.
std::string language_suffix(UiLanguage language) {
  if (language == UiLanguage::Uk) return {};
  return fmt::format("-{}", language_code(language));
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether the copy is a plain file (not a link) holding exactly the page.
bool copy_is_current(const fs::path& copy, std::string_view page) {
  // The metadata is that of the entry itself, so a link fails the type test. Comparing sizes first
  // avoids reading a file that cannot match.
  auto meta = symlink_metadata(copy);
  if (!meta || meta->type != FileType::Regular || meta->size != page.size()) return false;
  auto bytes = read_whole_file(copy, page.size());
  return bytes && std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()) == page;
}

// Writes a new file in the target's folder and then puts it in place of the copy, so a browser
// does not meet a half-written page under the final name.
IoResult<void> write_copy(const fs::path& copy, std::string_view page) {
  static std::atomic<unsigned> counter{0};
  // The process id separates running programs and the counter separates calls within one, so two
  // writers do not pick the same name.
  const fs::path fresh =
      copy.parent_path() / fmt::format(".{}-{}-{}.new", copy.filename().string(), process_id(), counter++);
  auto file = File::create_new(fresh, 0600);
  if (!file) return std::unexpected(std::move(file).error());
  auto written = write_all(*file, bytes_of(page));
  // Closing comes before replacing, so an error that shows up only at close still keeps the
  // unfinished file from taking the copy's place.
  if (written) written = file->close();
  if (written) written = replace_file(fresh, copy);
  // After any failed step the new file is removed, and the result returned is still that step's
  // error.
  if (!written) (void)remove_file(fresh);
  return written;
}

}  // namespace

std::string_view help_page(UiLanguage language) {
  switch (language) {
    case UiLanguage::Uk: return {brosk_help_uk_begin, brosk_help_uk_end};
    case UiLanguage::En: return {brosk_help_en_begin, brosk_help_en_end};
    case UiLanguage::De: return {brosk_help_de_begin, brosk_help_de_end};
    case UiLanguage::Fr: return {brosk_help_fr_begin, brosk_help_fr_end};
    case UiLanguage::It: return {brosk_help_it_begin, brosk_help_it_end};
    case UiLanguage::Es: return {brosk_help_es_begin, brosk_help_es_end};
    case UiLanguage::Pl: return {brosk_help_pl_begin, brosk_help_pl_end};
  }
  // Reached for a value outside the cases above, which gets the English page.
  return {brosk_help_en_begin, brosk_help_en_end};
}

std::string help_name_beside_program(UiLanguage language) {
  return fmt::format("BROSK-Help{}.html", language_suffix(language));
}

std::string help_copy_name(UiLanguage language) {
  // With the version in the name, copies made by different versions lie side by side and do not
  // replace one another.
  return fmt::format("BROSK-Help-{}{}.html", program_version, language_suffix(language));
}

IoResult<fs::path> prepare_help_page(UiLanguage language, const fs::path& program_folder, const fs::path& temp_folder,
                                     std::string_view page) {
  const fs::path beside = program_folder / help_name_beside_program(language);
  // A file beside the program is taken as it is, without comparing it with page, and then the
  // temporary folder is not touched.
  if (is_file_at(beside)) return beside;
  const fs::path copy = temp_folder / help_copy_name(language);
  if (copy_is_current(copy, page)) return copy;
  auto written = write_copy(copy, page);
  if (!written) return std::unexpected(std::move(written).error());
  return copy;
}

void open_help_page(DesktopActions& desktop, const std::function<void(const std::string&)>& report) {
  auto fail = [&](const std::string& error) {
    report(fmt::format("{}:\n{}", localized("Не вдалося відкрити довідку", "Could not open help"), error));
  };
  // Read once, so the file's name and its text are in the same language.
  const UiLanguage language = interface_language();
  auto program = own_program_path();
  if (!program) return fail(program.error().message());
  auto temp = user_temp_folder();
  if (!temp) return fail(temp.error().message());
  auto page = prepare_help_page(language, program->parent_path(), *temp, help_page(language));
  if (!page) return fail(page.error().message());
  auto opened = desktop.open(page->string());
  if (!opened) fail(opened.error().message());
}

}  // namespace brosk
