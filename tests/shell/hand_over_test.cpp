// The hand-over end to end: a chosen command starts the stand-in program beside the library copy with
// its verb and the selected paths, or with a list file in the user's private temporary folder that the
// program's own reader reads back; every failure is shown in the user's language while Invoke still
// succeeds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "bin/brosk/startup/command_line.hpp"
#include "platform/list_file.hpp"
#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "shell_host.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

constexpr GUID add_row = {0x5FB77A25, 0x0BF5, 0x4EA9, {0x89, 0xF5, 0x65, 0x55, 0x5B, 0x12, 0x4E, 0xAE}};
constexpr GUID extract_row = {0x1D9EB609, 0xB792, 0x47B6, {0x8A, 0xBD, 0x6D, 0x24, 0x35, 0x4C, 0xC2, 0x6C}};
constexpr GUID encrypt_row = {0x00579DD0, 0x1B08, 0x4227, {0xBE, 0xB4, 0x6C, 0x02, 0x19, 0xBF, 0x05, 0xFE}};

std::string joined(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) text += (i > 0 ? "\n" : "") + paths[i];
  return text;
}

// `count` paths of exactly `bytes` UTF-8 bytes each, all different.
std::vector<std::string> paths_of(std::size_t count, std::size_t bytes, std::string_view filler = "a") {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    std::string path = "/d/" + std::to_string(i) + "-";
    while (path.size() + filler.size() <= bytes) path += filler;
    while (path.size() < bytes) path += 'b';
    paths.push_back(path);
  }
  return paths;
}

// The error box's text as it reaches a host without a display (on standard error), or nothing.
std::optional<std::string> box_text(const std::string& output) {
  if (output.empty() || !output.ends_with("\n")) return std::nullopt;
  return output.substr(0, output.size() - 1);
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(record_);
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    env_.set("BROSK_ROOT", (work_ / "root").string());
    env_.set("LC_ALL", "C.UTF-8");
    env_.set("XDG_RUNTIME_DIR", runtime_.string());
    env_.set("BROSK_STANDIN_RECORD", record_.string());
    env_.set("DISPLAY", std::nullopt);
    env_.set("WAYLAND_DISPLAY", std::nullopt);
  }

  void set_language(std::string_view code) {
    auto key = RegKey::create(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_value("Language", RegValue::string(code)));
  }

  // Invokes the command on the selection through a library in `folder`; what the user was shown.
  std::string invoke(const ShellLibrary& library, const GUID& row, std::vector<FakeItem> items) {
    std::string shown;
    {
      auto root = library.root();
      auto command = sub_command(root.get(), row);
      auto selection = fake_selection(std::move(items));
      if (!command) return shown;
      shown = captured_stderr([&] { EXPECT_EQ(command->Invoke(selection.get(), nullptr), S_OK); });
    }
    EXPECT_EQ(library.can_unload_now(), S_OK);
    return shown;
  }
  std::string invoke(const ShellLibrary& library, const GUID& row, const std::vector<std::string>& paths) {
    std::vector<FakeItem> items;
    for (const auto& path : paths) items.push_back({path});
    return invoke(library, row, std::move(items));
  }

  std::vector<std::filesystem::path> files_in_runtime() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_)) files.push_back(entry.path());
    return files;
  }

  // Nothing was started: no record appears for a while.
  bool nothing_started() const {
    return !wait_for_record(record_, std::chrono::milliseconds(300)).has_value();
  }

  TempDir dir_;
  std::filesystem::path work_ = dir_.path();
  std::filesystem::path record_ = work_ / "record";
  std::filesystem::path runtime_ = work_ / "run";
  ScopedEnv env_;
};

TEST_F(HandOver, ShortSelectionGoesOnTheArgumentVector) {
  ShellLibrary library(work_ / "lib");
  const std::string path = (work_ / "a b" / "x.zip").string();
  EXPECT_EQ(invoke(library, extract_row, std::vector<std::string>{path}), "");
  const auto record = wait_for_record(record_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->argv, (std::vector<std::string>{(work_ / "lib" / "brosk").string(), "unpack", path}));
  EXPECT_TRUE(files_in_runtime().empty());
}

TEST_F(HandOver, ProgramIsFoundBesideTheLibraryFileNotBesideALinkToIt) {
  ShellLibrary library(work_ / "lib", true, ShellLibrary::Loading::ThroughLink);
  EXPECT_EQ(invoke(library, add_row, std::vector<std::string>{"/d/x"}), "");
  const auto record = wait_for_record(record_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->argv, (std::vector<std::string>{(work_ / "lib" / "brosk").string(), "add", "/d/x"}));
}

struct SizeCase {
  const char* name;
  std::vector<std::string> paths;
  bool list_file;
};

TEST_F(HandOver, LongSelectionGoesThroughAListFile) {
  const std::string cyrillic = "ж";  // two bytes
  auto with_line_feed = paths_of(1000, 40);
  with_line_feed[3] = "/d/two\nlines";
  auto with_carriage_return = paths_of(1000, 40);
  with_carriage_return[5] = "/d/ends-in\r";
  auto just_over = paths_of(599, 47);
  just_over.push_back(std::string(48, 'c'));
  const SizeCase cases[] = {
      {"600 paths adding up to exactly 30,000", paths_of(600, 47), false},
      {"one byte more: 30,001", just_over, true},
      {"1,000 paths of 40 bytes", paths_of(1000, 40), true},
      {"Cyrillic counts two bytes a character", paths_of(400, 83, cyrillic), true},
      {"a single path past 29,997 bytes", paths_of(1, 29998), true},
      {"a single path of 29,997 bytes", paths_of(1, 29997), false},
      {"a line feed in a name keeps the vector", with_line_feed, false},
      {"a name ending in a carriage return keeps the vector", with_carriage_return, false},
  };
  ShellLibrary library(work_ / "lib");
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(record_);
    std::filesystem::create_directories(record_);
    EXPECT_EQ(invoke(library, encrypt_row, c.paths), "");
    const auto record = wait_for_record(record_);
    ASSERT_TRUE(record);
    ASSERT_FALSE(record->argv.empty());
    EXPECT_EQ(record->argv[0], (work_ / "lib" / "brosk").string());
    if (!c.list_file) {
      std::vector<std::string> expected{record->argv[0], "pack-enc"};
      expected.insert(expected.end(), c.paths.begin(), c.paths.end());
      EXPECT_TRUE(record->argv == expected) << "the paths as arguments of their own";
      EXPECT_FALSE(record->list);
      continue;
    }
    ASSERT_EQ(record->argv.size(), 4u);
    EXPECT_EQ(record->argv[1], "pack-enc");
    EXPECT_EQ(record->argv[2], "--list");
    const std::filesystem::path list(record->argv[3]);
    EXPECT_EQ(list.parent_path(), runtime_);
    EXPECT_TRUE(is_list_file_name(list.filename().native())) << list;
    EXPECT_FALSE(record->list_refused);
    ASSERT_TRUE(record->list);
    EXPECT_TRUE(*record->list == joined(c.paths)) << "one path a line, no line feed after the last";
    const auto read_back = list_file_paths(*record->list);
    EXPECT_TRUE(std::equal(read_back.begin(), read_back.end(), c.paths.begin(), c.paths.end()))
        << "the program's own reader gives back the selection";
    EXPECT_EQ(record->list_mode, "600");
    EXPECT_TRUE(files_in_runtime().empty()) << "the program deleted it";
  }
}

TEST_F(HandOver, ItemsWithoutFileSystemPathsStartNothing) {
  ShellLibrary library(work_ / "lib");
  EXPECT_EQ(invoke(library, add_row, std::vector<FakeItem>{{std::nullopt}, {std::nullopt}, {"/d/x", true}}), "");
  EXPECT_TRUE(nothing_started());
  EXPECT_TRUE(files_in_runtime().empty());
}

TEST_F(HandOver, MissingProgramShowsCouldNotStartInTheUsersLanguage) {
  struct Case {
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"de", "Fehler beim Starten von"},
      {"uk", "Не вдалося запустити"},
      {"en", "Could not start"},
      {"pl", "Nie można uruchomić"},
      {"it", "Impossibile avviare"},
  };
  ShellLibrary library(work_ / "lib", false);
  const std::string program = (work_ / "lib" / "brosk").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    set_language(c.language);
    const auto shown = box_text(invoke(library, add_row, std::vector<std::string>{"/d/a.txt"}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, std::string(c.text) + " " + program + ":\nNo such file or directory (os error 2)");
  }
  EXPECT_TRUE(nothing_started());
}

TEST_F(HandOver, AListFileStaysWhenTheProgramCannotStart) {
  ShellLibrary library(work_ / "lib", false);
  const auto paths = paths_of(1000, 40);
  const auto shown = box_text(invoke(library, add_row, paths));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->starts_with("Could not start ")) << *shown;
  const auto files = files_in_runtime();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(is_list_file_name(files[0].filename().native()));
  const auto bytes = read_file(files[0]);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == joined(paths));
}

TEST_F(HandOver, UnwritableListFileShowsCouldNotPassTheFileList) {
  struct Case {
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"fr", "Impossible de transmettre la liste des fichiers"},
      {"es", "No se pudo pasar la lista de archivos"},
      {"uk", "Не вдалося передати список файлів"},
      {"en", "Could not pass the file list"},
  };
  // No runtime folder, and in place of our own private folder a file: the user's temporary folder
  // cannot be had.
  env_.set("XDG_RUNTIME_DIR", std::nullopt);
  env_.set("XDG_CACHE_HOME", (work_ / "cache").string());
  write_file(work_ / "cache" / "brosk", "not a folder");
  ShellLibrary library(work_ / "lib");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    set_language(c.language);
    const auto shown = box_text(invoke(library, add_row, paths_of(1000, 40)));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, std::string(c.text) + ":\nPermission denied (os error 13)");
  }
  EXPECT_TRUE(nothing_started());
}

TEST_F(HandOver, UnknownLibraryLocationShowsCouldNotLocate) {
  struct Case {
    const char* language;
    const char* system_locale;
    const char* text;
  };
  const Case cases[] = {
      {"pl", "C.UTF-8", "Nie można odnaleźć brosk."},
      {"uk", "C.UTF-8", "Не вдалося визначити розташування brosk."},
      {"PL", "de_DE.UTF-8", "brosk wurde nicht gefunden."},
      {"ru", "es_ES.UTF-8", "No se pudo localizar brosk."},
      {"en", "fr_FR.UTF-8", "Could not locate brosk."},
  };
  // Loaded by a relative name, the library cannot tell its folder any more once the current folder
  // moves on; it does not guess.
  ShellLibrary library(work_ / "lib", true, ShellLibrary::Loading::Relative);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    set_language(c.language);
    env_.set("LC_ALL", c.system_locale);
    EXPECT_EQ(box_text(invoke(library, add_row, std::vector<std::string>{"/d/a.txt"})), c.text);
  }
  EXPECT_TRUE(nothing_started());
}

}  // namespace
}  // namespace brosk::test
