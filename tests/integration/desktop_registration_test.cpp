#include "integration/desktop_registration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "integration/desktop_files.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/shell_registration.hpp"
#include "locales/language.hpp"
#include "platform/desktop_folders.hpp"
#include "shell/src/defs.hpp"

namespace brosk {
namespace {

using test::IntegrationTest;

// The tree without what the desktop's tools generate from our files (the caches they rebuild).
std::string without_caches(const std::string& tree) {
  // Works on the format of dump_tree, where an item starts with a "== " line and its content
  // follows. The skipping flag is set anew at each such line and holds for the content below it.
  // So "== mime/globs2" disappears with its text, while "== mime/" and "==
  // mime/packages/other.xml" stay.
  std::string out;
  std::size_t at = 0;
  bool skipping = false;
  while (at < tree.size()) {
    std::size_t end = tree.find('\n', at);
    // The last line may lack a newline; it then runs to the end of the text, and at moves past the
    // size and ends the loop.
    if (end == std::string::npos) end = tree.size();
    const std::string_view line(tree.data() + at, end - at);
    if (line.starts_with("== ")) {
      const std::string_view name = line.substr(3);
      // Prefixes are compared because the header may carry " (x)" or a link target after the name.
      // A folder's header has nothing after its slash, so "mime/" can be compared whole.
      skipping = name.starts_with("applications/mimeinfo.cache") ||
                 (name.starts_with("mime/") && name != "mime/" && !name.starts_with("mime/packages"));
    }
    if (!skipping) (out += line) += '\n';
    at = end + 1;
  }
  return out;
}

class DesktopRegistration : public IntegrationTest {
 protected:
  std::filesystem::path make_recording_program(const std::filesystem::path& folder) {
    write_recording_program(folder / "brosk");
    return folder / "brosk";
  }
  static std::string recorded(const std::filesystem::path& program) { return recorded_arguments(program); }
  std::filesystem::path scripts() const { return data_home_ / "nautilus" / "scripts" / "BROSK"; }
};

TEST_F(DesktopRegistration, TheUsersFilesAreWrittenAndExactlyThoseAreRemoved) {
  // Someone else's files in every folder we write to.
  test::write_file(data_home_ / "applications" / "other.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=x\n");
  test::write_file(data_home_ / "mime" / "packages" / "other.xml", "<mime-info/>\n");
  test::write_file(data_home_ / "nautilus" / "scripts" / "mine", "#!/bin/sh\n");
  // Taken after the foreign files exist and before registering, so the last comparison covers both
  // directions: nothing of ours may stay, not even an empty folder, and nothing foreign may
  // change.
  const std::string before = without_caches(dump_tree(data_home_));

  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(text_of(data_home_ / "applications" / "brosk.desktop"), *desktop_entry_text(program_));
  EXPECT_EQ(text_of(data_home_ / "mime" / "packages" / "brosk.xml"), mime_package_text());
  for (const shell::ShellCommandEntry& command : shell::command_table) {
    // The fixture sets English, and titles[1] is the name a script gets under that language.
    const std::filesystem::path script = scripts() / std::string(command.titles[1]);
    EXPECT_EQ(text_of(script), file_manager_script_text(program_, command.verb)) << script;
    // The file manager runs these scripts directly, so they need the execute bit besides the right
    // text.
    EXPECT_NE(std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
  }
  // The loop above proves that the expected scripts are there; the count proves that nothing else
  // is.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scripts()), {}), 5);

  ASSERT_TRUE(unregister_shell_integration(false));
  EXPECT_EQ(without_caches(dump_tree(data_home_)), before);
}

TEST_F(DesktopRegistration, RegisteringAgainLeavesTheSameTree) {
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  // The whole tree is compared here, caches included, so a second registration must neither add
  // nor reorder anything the tools generate.
  const std::string once = dump_tree(data_home_);
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(dump_tree(data_home_), once);
}

TEST_F(DesktopRegistration, TheSubmenuFollowsTheLanguageOfTheLastRegistration) {
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  test::write_file(scripts() / "notes", "not ours\n");
  set_current_language(UiLanguage::De);
  // Registering in German has to take the English scripts away, or the submenu would show both
  // sets. The foreign "notes" file has to survive that.
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(scripts())) names.push_back(item.path().filename());
  // Directory order is unspecified, hence the sort. It goes by bytes, which puts the lower-case
  // "notes" after all the capitalised titles.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Archivieren", "Entpacken", "Entschlüsseln + entpacken", "Verschlüsseln + archivieren",
                                             "Zum Archiv hinzufügen…", "notes"}));

  // Unregistered in a third language, the German scripts still go; the folder stays for the other file.
  set_current_language(UiLanguage::Fr);
  ASSERT_TRUE(unregister_shell_integration(false));
  names.clear();
  for (const auto& item : std::filesystem::directory_iterator(scripts())) names.push_back(item.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"notes"});
  std::filesystem::remove(scripts() / "notes");
}

TEST_F(DesktopRegistration, AScriptHandsTheSelectionOverAsAbsolutePaths) {
  // A blank, an apostrophe, a dollar sign and double quotes in the program's folder test how the
  // script quotes the program path inside its own text.
  const std::filesystem::path odd = root_ / "it's a $HOME \"dir\"";
  std::filesystem::create_directories(odd);
  const std::filesystem::path program = make_recording_program(odd);
  const std::filesystem::path shown = root_ / "shown folder";
  std::filesystem::create_directories(shown);
  ASSERT_TRUE(register_shell_integration(false, program, library_));

  // The three names cover three cases: "a file.txt" is relative and is joined to the shown folder,
  // "/abs/--list" is already absolute and passes unchanged, and "-x" becomes a path below the
  // folder, so that the program cannot read it as an option.
  const auto run = test::run_tool({(scripts() / "Encrypt + archive").string(), "a file.txt", "/abs/--list", "-x"}, shown);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The verb comes first and each path is one line, which also shows that the blank in "a
  // file.txt" did not split it in two.
  EXPECT_EQ(recorded(program),
            "pack-enc\n" + (shown / "a file.txt").string() + "\n/abs/--list\n" + (shown / "-x").string() + "\n");
}

TEST_F(DesktopRegistration, TheDesktopEntryStartsTheProgramWhateverItsPath) {
  BROSK_REQUIRE_TOOL("gio");
  // GLib refuses an entry whose program path holds a '%' (it looks for the escaped name), so that one
  // character is left to the text test.
  const std::filesystem::path odd = root_ / "a \"q\" `b` $c \\e";
  std::filesystem::create_directories(odd);
  const std::filesystem::path program = make_recording_program(odd);
  ASSERT_TRUE(register_shell_integration(false, program, library_));
  const std::filesystem::path archive = root_ / "x y.klna";
  test::write_file(archive, "KLNA");
  const auto run = test::run_tool({"gio", "launch", (data_home_ / "applications" / "brosk.desktop").string(), archive.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The program runs on its own; wait for what it records.
  for (int i = 0; i < 200 && !std::filesystem::exists(odd / "args"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(recorded(program), "unpack\n" + archive.string() + "\n");
}

TEST_F(DesktopRegistration, TheDesktopEntryIsValid) {
  BROSK_REQUIRE_TOOL("desktop-file-validate");
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  const auto run = test::run_tool({"desktop-file-validate", (data_home_ / "applications" / "brosk.desktop").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The validator can print warnings and still exit with 0, so its output has to be empty as well.
  EXPECT_EQ(run.output, "");
}

TEST_F(DesktopRegistration, KlnaFilesOpenWithTheProgramOnlyWhileRegistered) {
  BROSK_REQUIRE_TOOL("xdg-mime");
  BROSK_REQUIRE_TOOL("gio");
  BROSK_REQUIRE_TOOL("update-mime-database");
  BROSK_REQUIRE_TOOL("update-desktop-database");
  // Only this test's folders: no system defaults, no desktop session choosing its own tool.
  std::filesystem::create_directories(root_ / "no-system-data");
  env_.set("XDG_DATA_DIRS", (root_ / "no-system-data").string());
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    env_.set(name, std::nullopt);
  // Both lambdas start the tool anew at each call, so the answers follow the state before, during
  // and after the registration.
  const auto default_app = [] {
    return test::run_tool({"xdg-mime", "query", "default", std::string(klna_mime_type)}).output;
  };
  const auto gio_mime = [] { return test::run_tool({"gio", "mime", std::string(klna_mime_type)}).output; };

  // Starting from no default at all shows that the answer after registering comes from our files
  // alone.
  EXPECT_EQ(default_app(), "");
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(default_app(), "brosk.desktop\n");
  EXPECT_NE(gio_mime().find("Default application for “application/x-klna”: brosk.desktop"), std::string::npos)
      << gio_mime();
  test::write_file(root_ / "a.klna", "KLNA");
  // Goes one step further than the type's default program: a file named *.klna must itself be
  // recognised as that type.
  EXPECT_NE(test::run_tool({"gio", "info", "-a", "standard::content-type", (root_ / "a.klna").string()})
                .output.find("application/x-klna"),
            std::string::npos);

  ASSERT_TRUE(unregister_shell_integration(false));
  EXPECT_EQ(default_app(), "");
  // The name may not occur anywhere in the answer, which rules out a leftover association as well
  // as a leftover default.
  EXPECT_EQ(gio_mime().find("brosk.desktop"), std::string::npos) << gio_mime();
}

TEST_F(DesktopRegistration, TheMachineScopeLinksTheLibraryIntoTheFileManagersExtensions) {
  // The machine scope is for elevated callers. The override makes the emulation act as one; the
  // fixture's destructor takes it back.
  set_registry_elevated(true);
  const auto extensions = file_manager_extension_folder(true);
  ASSERT_TRUE(extensions);
  // This has to hold before the next lines create folders and files there, so it is an ASSERT that
  // ends the test.
  ASSERT_TRUE(extensions->string().starts_with((root_ / "machine").string())) << "tests never reach the real system";
  // Registration links into this folder only when it exists and does not make it, so the test
  // plays the part of an installed file manager.
  std::filesystem::create_directories(*extensions);
  test::write_file(*extensions / "other-extension.so", "x");

  ASSERT_TRUE(register_shell_integration(true, program_, library_));
  EXPECT_EQ(std::filesystem::read_symlink(*extensions / "libbrosk_shell.so"), library_);
  const std::filesystem::path share = root_ / "machine" / "usr" / "local" / "share";
  EXPECT_TRUE(std::filesystem::exists(share / "applications" / "brosk.desktop"));
  EXPECT_TRUE(std::filesystem::exists(share / "mime" / "packages" / "brosk.xml"));
  EXPECT_EQ(dump_tree(data_home_), "") << "nothing of the machine scope lands in the user's folders";

  // A library registered from elsewhere replaces our own link.
  const std::filesystem::path moved = root_ / "moved" / "libbrosk_shell.so";
  test::write_file(moved, "library image");
  ASSERT_TRUE(register_shell_integration(true, program_, moved));
  // The first link pointed at library_. Registering must replace the link itself, since a link
  // left in place would keep loading the earlier library.
  EXPECT_EQ(std::filesystem::read_symlink(*extensions / "libbrosk_shell.so"), moved);

  ASSERT_TRUE(unregister_shell_integration(true));
  // is_symlink looks at the link itself, whereas exists would follow it and report a dangling link
  // as gone.
  EXPECT_FALSE(std::filesystem::is_symlink(*extensions / "libbrosk_shell.so"));
  EXPECT_TRUE(std::filesystem::exists(*extensions / "other-extension.so"));
  EXPECT_FALSE(std::filesystem::exists(share / "applications" / "brosk.desktop"));

  // A library file installed there by someone else stays through both.
  test::write_file(*extensions / "libbrosk_shell.so", "packaged");
  // Registration still succeeds when a regular file holds the link's name. The file is left alone,
  // and the final text shows that neither call replaced or deleted it.
  ASSERT_TRUE(register_shell_integration(true, program_, library_));
  ASSERT_TRUE(unregister_shell_integration(true));
  EXPECT_EQ(text_of(*extensions / "libbrosk_shell.so"), "packaged");
}

TEST_F(DesktopRegistration, WithoutTheFileManagerNoExtensionFolderIsMade) {
  set_registry_elevated(true);
  ASSERT_TRUE(register_shell_integration(true, program_, library_));
  // A missing folder counts as no file manager: registering succeeds, skips the link and leaves
  // the folder missing.
  EXPECT_FALSE(std::filesystem::exists(*file_manager_extension_folder(true)));
  ASSERT_TRUE(unregister_shell_integration(true));
}

// The files carry our names but not our mark. Removal is decided by content, so unregistering
// succeeds and leaves all three in place, even though nothing was registered before.
TEST_F(DesktopRegistration, AFileWeDidNotWriteIsNeverRemoved) {
  const std::string foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
  test::write_file(data_home_ / "mime" / "packages" / "brosk.xml", "<mime-info/>\n");
  test::write_file(data_home_ / "applications" / "brosk.desktop", foreign);
  test::write_file(scripts() / "Archive", "#!/bin/sh\necho mine\n");
  ASSERT_TRUE(unregister_shell_integration(false));
  EXPECT_EQ(text_of(data_home_ / "applications" / "brosk.desktop"), foreign);
  EXPECT_TRUE(std::filesystem::exists(data_home_ / "mime" / "packages" / "brosk.xml"));
  EXPECT_TRUE(std::filesystem::exists(scripts() / "Archive"));
}

TEST_F(DesktopRegistration, AFailureToWriteTheDesktopFilesIsReportedAfterTheRegistryEntries) {
  // A regular file at this name makes it impossible to create the "applications" folder, whatever
  // rights the test runs with.
  test::write_file(data_home_ / "applications", "a file where the folder should be");
  auto registered = register_shell_integration(false, program_, library_);
  ASSERT_FALSE(registered);
  ASSERT_NE(registered.error().io_error(), nullptr);
  // The registry part comes first and is not rolled back when the desktop files fail, so the class
  // key is there although the call returned an error.
  EXPECT_NE(dump_keys(RegHive::CurrentUser, "Software\\Classes\\BROSK.Encrypted"), "");
}

}  // namespace
}  // namespace brosk
