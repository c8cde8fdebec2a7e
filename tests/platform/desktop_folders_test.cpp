/*
 * Checks where desktop integration files go for one user and for the whole machine, with and
 * without BROSK_ROOT. With the root set, machine folders move below its machine folder and the
 * user's default becomes data-home, so a test run stays out of the real system folders.
 */
#include "platform/desktop_folders.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"

namespace brosk {
namespace {

TEST(DesktopFolders, EachScopeHasItsFolderAndTheEmulationKeepsTheMachineAway) {
  struct Case {
    const char* what;
    // No value stands for a variable that is not set.
    std::optional<std::string> root, data_home, home;
    bool machine;
    std::string folder;
  };
  // An absolute XDG_DATA_HOME wins for the user even under a root; a relative one is treated as if
  // it were missing. The machine rows ignore it.
  const Case cases[] = {
      {"user, data home set", "/r", "/x/data", "/h", false, "/x/data"},
      {"user, relative data home under the root", "/r", "rel", "/h", false, "/r/data-home"},
      {"user, no data home under the root", "/r", std::nullopt, "/h", false, "/r/data-home"},
      {"user, no data home on the real system", std::nullopt, std::nullopt, "/h", false, "/h/.local/share"},
      {"user, relative data home on the real system", std::nullopt, "rel", "/h", false, "/h/.local/share"},
      {"machine under the root", "/r", "/x/data", "/h", true, "/r/machine/usr/local/share"},
      {"machine on the real system", std::nullopt, "/x/data", "/h", true, "/usr/local/share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedEnv env;
    env.set("BROSK_ROOT", c.root);
    env.set("XDG_DATA_HOME", c.data_home);
    env.set("HOME", c.home);
    auto folder = desktop_data_folder(c.machine);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, c.folder);
  }
}

TEST(DesktopFolders, OnlyTheMachineHasAnExtensionFolder) {
  test::ScopedEnv env;
  env.set("BROSK_ROOT", "/r");
  EXPECT_EQ(file_manager_extension_folder(false), std::nullopt);
  const auto emulated = file_manager_extension_folder(true);
  ASSERT_TRUE(emulated);
  EXPECT_TRUE(emulated->string().starts_with("/r/machine/usr/lib/")) << *emulated;
  env.set("BROSK_ROOT", std::nullopt);
  // Without the root the same path remains minus the /r/machine prefix.
  EXPECT_EQ(file_manager_extension_folder(true), "/" / emulated->lexically_relative("/r/machine"));
}

TEST(DesktopFolders, ToolsAreFoundOnlyInTheSystemsProgramFolders) {
  test::ScopedEnv env;
  // A PATH without any programs shows that the lookup does not depend on it.
  env.set("PATH", "/nowhere");
  const auto shell = desktop_tool("sh");
  ASSERT_TRUE(shell);
  EXPECT_TRUE(*shell == "/usr/bin/sh" || *shell == "/bin/sh") << *shell;
  EXPECT_EQ(desktop_tool("no-such-desktop-tool"), std::nullopt);
}

}  // namespace
}  // namespace brosk
