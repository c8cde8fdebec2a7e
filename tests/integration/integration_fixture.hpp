// A test's own emulated system: registry, desktop folders, language and a stand-in program beside its
// library, all below one temporary root and all put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

class IntegrationTest : public ::testing::Test {
 protected:
  IntegrationTest();
  ~IntegrationTest() override;

  // Writes a stand-in program that records its arguments, one a line, into "args" beside it (and the
  // emulation's elevation flag into "elevated"), then exits with the number in "exit-code" beside it, 0
  // when there is none.
  static void write_recording_program(const std::filesystem::path& path);
  // What the stand-in at path recorded ("" when it has not run).
  static std::string recorded_arguments(const std::filesystem::path& program);

  // A file's content as text; "" when it does not exist.
  static std::string text_of(const std::filesystem::path& path);

  // The keys at and below path, each with its values in the order they were set: one key a line, its
  // values indented under it; subkeys in the registry's own order. Empty when the key does not exist.
  static std::string dump_keys(RegHive hive, const std::string& path);

  // Every file and link below the folder, by relative path, with its content or link target; folders
  // alone are listed too. Empty when the folder does not exist.
  static std::string dump_tree(const std::filesystem::path& folder);

  TempDir root_;
  ScopedEnv env_;
  std::filesystem::path data_home_;  // $XDG_DATA_HOME
  std::filesystem::path app_dir_;    // a folder with a blank in its name, holding the two files
  std::filesystem::path program_;    // a recording stand-in (write_recording_program)
  std::filesystem::path library_;
};

}  // namespace brosk::test
