#include "integration/shell_registration.hpp"

#include <gtest/gtest.h>

#include "integration/integration_fixture.hpp"
#include "integration/registry_ops.hpp"
#include "locales/language.hpp"

namespace brosk {
namespace {

using test::IntegrationTest;

constexpr const char* classes = "Software\\Classes";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Every entry of a scope, in the registry's own key order, values in the order they were set.
std::string expected_entries(const std::filesystem::path& program, const std::filesystem::path& library) {
  const std::string golden = R"golden(Software\Classes
Software\Classes\*
Software\Classes\*\shell
Software\Classes\*\shell\BROSK
  MUIVerb = sz "BROSK"
  Icon = sz "<P>,0"
  ExplorerCommandHandler = sz "{799E32A8-947F-4561-A266-18E772E832BB}"
Software\Classes\.klna
  (default) = sz "BROSK.Encrypted"
Software\Classes\BROSK.Encrypted
  (default) = sz "BROSK encrypted archive (Kalyna)"
Software\Classes\BROSK.Encrypted\DefaultIcon
  (default) = sz "<P>,-102"
Software\Classes\BROSK.Encrypted\shell
Software\Classes\BROSK.Encrypted\shell\open
  MUIVerb = sz "Decrypt + extract"
Software\Classes\BROSK.Encrypted\shell\open\command
  (default) = sz ""<P>" unpack "%1""
Software\Classes\CLSID
Software\Classes\CLSID\{799E32A8-947F-4561-A266-18E772E832BB}
  (default) = sz "BROSK Explorer Command"
Software\Classes\CLSID\{799E32A8-947F-4561-A266-18E772E832BB}\InprocServer32
  (default) = sz "<L>"
  ThreadingModel = sz "Apartment"
Software\Classes\Directory
Software\Classes\Directory\shell
Software\Classes\Directory\shell\BROSK
  MUIVerb = sz "BROSK"
  Icon = sz "<P>,0"
  ExplorerCommandHandler = sz "{799E32A8-947F-4561-A266-18E772E832BB}"
)golden";
  return replace_all(replace_all(golden, "<P>", program.string()), "<L>", library.string());
}

class ShellRegistration : public IntegrationTest {};

TEST_F(ShellRegistration, EachScopeGetsEveryEntryUnderItsOwnRoot) {
  for (const bool machine : {false, true}) {
    SCOPED_TRACE(machine ? "machine" : "current user");
    set_registry_elevated(true);
    auto registered = register_shell_integration(machine, program_, library_);
    ASSERT_TRUE(registered) << display_install_error(registered.error());
    EXPECT_EQ(dump_keys(scope_hive(machine), classes), expected_entries(program_, library_));
    EXPECT_EQ(dump_keys(scope_hive(!machine), "Software\\Classes\\BROSK.Encrypted"), "");

    ASSERT_TRUE(unregister_shell_integration(machine));
    EXPECT_EQ(dump_keys(scope_hive(machine), classes),
              "Software\\Classes\nSoftware\\Classes\\*\nSoftware\\Classes\\*\\shell\nSoftware\\Classes\\CLSID\n"
              "Software\\Classes\\Directory\nSoftware\\Classes\\Directory\\shell\n")
        << "only parent keys stay";
  }
}

TEST_F(ShellRegistration, RegisteringAgainChangesNothing) {
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  const std::string hive_once = dump_keys(RegHive::CurrentUser, "");
  const auto file_once = test::read_file(root_ / "registry" / "current_user.hive");
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, ""), hive_once);
  EXPECT_EQ(test::read_file(root_ / "registry" / "current_user.hive"), file_once);
}

TEST_F(ShellRegistration, TextsFollowTheInterfaceLanguage) {
  struct Case {
    UiLanguage language;
    const char* type_name;
    const char* open_verb;
  };
  const Case cases[] = {
      {UiLanguage::Uk, "Зашифрований архів BROSK (Калина)", "Розпакувати + розшифрувати"},
      {UiLanguage::De, "Verschlüsseltes BROSK-Archiv (Kalyna)", "Entschlüsseln + entpacken"},
      {UiLanguage::En, "BROSK encrypted archive (Kalyna)", "Decrypt + extract"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(language_code(c.language));
    set_current_language(c.language);
    ASSERT_TRUE(register_shell_integration(false, program_, library_));
    EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Classes\\BROSK.Encrypted", ""), c.type_name);
    EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Classes\\BROSK.Encrypted\\shell\\open", "MUIVerb"),
              c.open_verb);
  }
}

TEST_F(ShellRegistration, ACommandSubkeyLeftBySomeoneElseIsRemoved) {
  for (const char* verb : {"Software\\Classes\\*\\shell\\BROSK", "Software\\Classes\\Directory\\shell\\BROSK"}) {
    auto planted = RegKey::create(RegHive::CurrentUser, std::string(verb) + "\\command\\deeper");
    ASSERT_TRUE(planted);
    ASSERT_TRUE(set_reg_string(*planted, "", "\"other.exe\" \"%1\""));
  }
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, classes), expected_entries(program_, library_));
}

TEST_F(ShellRegistration, AnotherProgramsKlnaAssociationIsReplacedButNeverRemoved) {
  auto klna = RegKey::create(RegHive::CurrentUser, "Software\\Classes\\.klna");
  ASSERT_TRUE(klna);
  ASSERT_TRUE(set_reg_string(*klna, "", "Other.Type"));
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Classes\\.klna", ""), "BROSK.Encrypted");

  // Taken over again in between: unregistering leaves it, but still removes our own type.
  ASSERT_TRUE(set_reg_string(*klna, "", "Other.Type"));
  ASSERT_TRUE(unregister_shell_integration(false));
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Classes\\.klna", ""), "Other.Type");
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, "Software\\Classes\\BROSK.Encrypted"), "");

  // The same for a value that is no text, or missing: the key is not ours to judge.
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  ASSERT_TRUE(klna->set_value("", RegValue::dword(1)));
  ASSERT_TRUE(unregister_shell_integration(false));
  EXPECT_NE(dump_keys(RegHive::CurrentUser, "Software\\Classes\\.klna"), "");
}

TEST_F(ShellRegistration, OlderRegistrationsAreRemovedByBoth) {
  const char* legacy[] = {
      "*\\shell\\BroskLegacyZip",
      "Directory\\shell\\BroskLegacyZip",
      "*\\shell\\BroskLegacyZipEnc",
      "Directory\\shell\\BroskLegacyZipEnc",
      "*\\shell\\BroskLegacyEncrypt",
      "SystemFileAssociations\\.zip\\shell\\BroskLegacyUnzip",
      "SystemFileAssociations\\.klna\\shell\\BroskLegacyDecrypt",
      "CLSID\\{8621BD72-D779-4836-8AEF-8448A94061B1}",
      "CLSID\\{B577001C-33D2-4724-BB20-B8ACCAD08E4C}",
      "CLSID\\{06FD3B01-F871-4915-B932-9386688237E3}",
      "CLSID\\{C3CA4128-D7EB-43E8-8320-0E51A8008156}",
      "CLSID\\{CE934885-1E3F-4FB5-9FB0-15AF8485E2E4}",
  };
  const std::string kept = "Software\\Classes\\*\\shell\\SomeoneElse";
  const auto plant = [&] {
    for (const char* key : legacy) ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, std::string(classes) + "\\" + key + "\\sub"));
    ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, kept));
  };
  const auto none_left = [&] {
    for (const char* key : legacy)
      EXPECT_FALSE(RegKey::open(RegHive::CurrentUser, std::string(classes) + "\\" + key)) << key;
    EXPECT_TRUE(RegKey::open(RegHive::CurrentUser, kept));
  };
  plant();
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  none_left();
  plant();
  ASSERT_TRUE(unregister_shell_integration(false));
  none_left();
}

TEST_F(ShellRegistration, UnregisteringNothingSucceeds) {
  EXPECT_TRUE(unregister_shell_integration(false));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, classes), "");
}

TEST_F(ShellRegistration, AMissingFileIsNamedAndNothingIsWritten) {
  struct Case {
    const char* what;
    bool program_there;
    bool library_there;
    UiLanguage language;
    std::string expected;
  };
  const std::filesystem::path missing_program = app_dir_ / "gone" / "brosk";
  const std::filesystem::path missing_library = app_dir_ / "gone" / "libbrosk_shell.so";
  const Case cases[] = {
      {"program", false, true, UiLanguage::En, "not found: brosk: " + missing_program.string()},
      {"library", true, false, UiLanguage::En, "not found: libbrosk_shell.so: " + missing_library.string()},
      {"both: the program first", false, false, UiLanguage::En, "not found: brosk: " + missing_program.string()},
      {"Ukrainian label", true, false, UiLanguage::Uk, "не знайдено libbrosk_shell.so: " + missing_library.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_current_language(c.language);
    auto registered = register_shell_integration(false, c.program_there ? program_ : missing_program,
                                                 c.library_there ? library_ : missing_library);
    ASSERT_FALSE(registered);
    ASSERT_NE(registered.error().message_text(), nullptr);
    EXPECT_EQ(display_install_error(registered.error()), c.expected);
    EXPECT_FALSE(std::filesystem::exists(root_ / "registry" / "current_user.hive"));
    EXPECT_EQ(dump_tree(data_home_), "");
  }
}

TEST_F(ShellRegistration, TheMachineScopeNeedsElevation) {
  set_registry_elevated(false);
  auto registered = register_shell_integration(true, program_, library_);
  ASSERT_FALSE(registered);
  ASSERT_NE(registered.error().io_error(), nullptr);
  EXPECT_EQ(registered.error().io_error()->kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(dump_keys(RegHive::LocalMachine, classes), "");
  EXPECT_EQ(dump_tree(root_ / "machine"), "");

  set_registry_elevated(true);
  ASSERT_TRUE(register_shell_integration(true, program_, library_));
  set_registry_elevated(false);
  auto unregistered = unregister_shell_integration(true);
  ASSERT_FALSE(unregistered);
  EXPECT_EQ(unregistered.error().io_error()->kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(dump_keys(RegHive::LocalMachine, classes), expected_entries(program_, library_));
}

TEST_F(ShellRegistration, AFailureHalfWayKeepsWhatWasWrittenAndAnotherRunCompletesIt) {
  set_registry_write_failure_for_testing(RegWriteFailure{RegHive::CurrentUser, "Software\\Classes\\.klna"});
  auto registered = register_shell_integration(false, program_, library_);
  ASSERT_FALSE(registered);
  ASSERT_NE(registered.error().io_error(), nullptr);
  const std::string written = dump_keys(RegHive::CurrentUser, classes);
  EXPECT_NE(written.find("InprocServer32"), std::string::npos);
  EXPECT_NE(written.find("Directory\\shell\\BROSK"), std::string::npos);
  EXPECT_EQ(written.find(".klna"), std::string::npos);
  EXPECT_EQ(written.find("BROSK.Encrypted"), std::string::npos);
  EXPECT_EQ(dump_tree(data_home_), "") << "the desktop is told only after every entry";

  set_registry_write_failure_for_testing(std::nullopt);
  ASSERT_TRUE(register_shell_integration(false, program_, library_));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, classes), expected_entries(program_, library_));

  // Unregistering stops at its first failure as well: the keys after it stay.
  set_registry_write_failure_for_testing(RegWriteFailure{RegHive::CurrentUser, "Software\\Classes\\CLSID"});
  ASSERT_FALSE(unregister_shell_integration(false));
  const std::string left = dump_keys(RegHive::CurrentUser, classes);
  EXPECT_EQ(left.find("*\\shell\\BROSK"), std::string::npos);
  EXPECT_NE(left.find("InprocServer32"), std::string::npos);
  EXPECT_NE(left.find("BROSK.Encrypted"), std::string::npos);
  EXPECT_NE(dump_tree(data_home_ / "applications"), "") << "the desktop is told only after every removal";
}

TEST_F(ShellRegistration, TheLibraryIsFoundByItsVersionedNameFirstAndOnlyAsAPlainFile) {
  struct Case {
    const char* what;
    std::vector<std::string> files;    // plain files in the folder
    std::vector<std::string> folders;  // folders in it
    std::vector<std::string> links;    // links to a real library
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"both", {"libbrosk_shell_1.9.0.so", "libbrosk_shell.so"}, {}, {}, "libbrosk_shell_1.9.0.so"},
      {"plain only", {"libbrosk_shell.so"}, {}, {}, "libbrosk_shell.so"},
      {"versioned only", {"libbrosk_shell_1.9.0.so"}, {}, {}, "libbrosk_shell_1.9.0.so"},
      {"versioned is a folder", {"libbrosk_shell.so"}, {"libbrosk_shell_1.9.0.so"}, {}, "libbrosk_shell.so"},
      {"versioned is a link", {"libbrosk_shell.so"}, {}, {"libbrosk_shell_1.9.0.so"}, "libbrosk_shell.so"},
      {"only a link", {}, {}, {"libbrosk_shell.so"}, std::nullopt},
      {"another version", {"libbrosk_shell_1.8.0.so"}, {}, {}, std::nullopt},
      {"nothing", {}, {}, {}, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = root_ / ("case" + std::to_string(n++));
    std::filesystem::create_directories(folder);
    for (const auto& name : c.files) test::write_file(folder / name, "x");
    for (const auto& name : c.folders) std::filesystem::create_directory(folder / name);
    for (const auto& name : c.links) std::filesystem::create_symlink(library_, folder / name);
    const auto found = find_shell_dll(folder);
    if (c.found)
      EXPECT_EQ(found, folder / *c.found);
    else
      EXPECT_EQ(found, std::nullopt);
  }
}

}  // namespace
}  // namespace brosk
