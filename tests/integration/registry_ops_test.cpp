#include "integration/registry_ops.hpp"

#include <gtest/gtest.h>

#include "integration/integration_fixture.hpp"
#include "locales/preferences.hpp"

namespace brosk {
namespace {

using namespace std::string_literals;
using test::IntegrationTest;

class RegistryOps : public IntegrationTest {};

TEST_F(RegistryOps, StringReadsTakeTheThreeTextTypesAndNothingElse) {
  struct Case {
    const char* what;
    RegValue stored;
    std::optional<std::string> read;
  };
  const std::string long_text(5000, 'x');  // past any first buffer a reader might start with
  const Case cases[] = {
      {"plain", RegValue::string("BROSK.Encrypted"), "BROSK.Encrypted"},
      {"trailing NULs dropped", RegValue::string("1.9.0\0\0\0"s), "1.9.0"},
      {"inner NUL kept", RegValue::string("a\0b"s), "a\0b"s},
      {"empty", RegValue::string(""), ""},
      {"expandable, not expanded", RegValue::expand_string("%LOCALAPPDATA%\\x"), "%LOCALAPPDATA%\\x"},
      {"list: NULs become line feeds", RegValue::multi_string({"22000", "second"}), "22000\nsecond"},
      {"list with an empty string", RegValue::multi_string({"a", "", "b"}), "a\n\nb"},
      {"empty list", RegValue::multi_string({}), ""},
      {"long", RegValue::string(long_text), long_text},
      {"ill-formed text mended", RegValue::string("a\xff" "b"), "a\xEF\xBF\xBD" "b"},
      {"number", RegValue::dword(22000), std::nullopt},
      {"big-endian number", RegValue::dword_big_endian(0), std::nullopt},
      {"binary", RegValue::binary({'2', '2'}), std::nullopt},
  };
  auto key = RegKey::create(RegHive::CurrentUser, "Software\\Test");
  ASSERT_TRUE(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(key->set_value("v", c.stored));
    EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Test", "v"), c.read);
  }
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Test", "missing"), std::nullopt);
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Missing", "v"), std::nullopt);
  EXPECT_EQ(read_reg_string(RegRoot::LocalMachine, "Software\\Test", "v"), std::nullopt);
  test::write_file(root_ / "registry" / "current_user.hive", "damaged");
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, "Software\\Test", "v"), std::nullopt);
}

TEST_F(RegistryOps, TheClassesViewFindsAPerUserRegistrationBeforeTheMachines) {
  const std::string path = "CLSID\\{799E32A8-947F-4561-A266-18E772E832BB}\\InprocServer32";
  set_registry_elevated(true);
  auto machine = RegKey::create(RegHive::LocalMachine, "Software\\Classes\\" + path);
  ASSERT_TRUE(machine);
  ASSERT_TRUE(set_reg_string(*machine, "", "/opt/brosk/libbrosk_shell.so"));
  EXPECT_EQ(read_reg_string(RegRoot::ClassesRoot, path, ""), "/opt/brosk/libbrosk_shell.so");
  auto user = RegKey::create(RegHive::CurrentUser, "Software\\Classes\\" + path);
  ASSERT_TRUE(user);
  ASSERT_TRUE(set_reg_string(*user, "", "/home/u/libbrosk_shell.so"));
  EXPECT_EQ(read_reg_string(RegRoot::ClassesRoot, path, ""), "/home/u/libbrosk_shell.so");
}

TEST_F(RegistryOps, DeletingAMissingTreeIsDoneButOtherFailuresAreNot) {
  EXPECT_TRUE(delete_reg_tree(RegHive::CurrentUser, "Software\\Nothing\\Here"));
  ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, "Software\\A\\B\\C"));
  EXPECT_TRUE(delete_reg_tree(RegHive::CurrentUser, "software\\a"));
  EXPECT_FALSE(RegKey::open(RegHive::CurrentUser, "Software\\A"));
  EXPECT_TRUE(RegKey::open(RegHive::CurrentUser, "Software"));

  set_registry_elevated(false);
  auto refused = delete_reg_tree(RegHive::LocalMachine, "Software\\Classes\\.klna");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), IoErrorKind::PermissionDenied);
}

TEST_F(RegistryOps, APreferenceWriteCreatesTheKeyAndReadsBack) {
  EXPECT_FALSE(RegKey::open(RegHive::CurrentUser, preferences_key));
  ASSERT_TRUE(write_pref_string("Theme", "dark"));
  EXPECT_EQ(read_pref_string("Theme"), "dark");
  ASSERT_TRUE(write_pref_string("Language", "de"));
  ASSERT_TRUE(write_pref_string("Theme", "light"));
  EXPECT_EQ(read_pref_string("Theme"), "light");
  EXPECT_EQ(read_pref_string("Language"), "de");
}

}  // namespace
}  // namespace brosk
