// What every test of the program under a virtual display shares: its own Xvfb, an empty emulated registry,
// files of its own to work on, and the program started with arguments.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display_harness.hpp"
#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

using Env = std::map<std::string, std::optional<std::string>>;

inline constexpr std::uint32_t dark_background = 0x14171E;   // 20, 23, 30
inline constexpr std::uint32_t light_background = 0xF4F6FA;  // 244, 246, 250
// Generous for sanitizer builds; a healthy window appears in well under a second.
inline constexpr auto appear = std::chrono::seconds(20);
inline constexpr auto end = std::chrono::seconds(10);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BROSK_REQUIRE_TOOL("Xvfb");
    BROSK_REQUIRE_TOOL("xdotool");
    ASSERT_TRUE(display_.ready()) << "the virtual display did not start";
  }

  // The program on the test's display, with an empty emulated registry of its own.
  Env environment(Env extra = {}) {
    Env env = {{"DISPLAY", display_.name()},
               {"WAYLAND_DISPLAY", std::nullopt},
               {"BROSK_ROOT", root_.path().string()},
               {"LC_ALL", "C.UTF-8"},
               {"LANGUAGE", std::nullopt},
               {"XDG_RUNTIME_DIR", std::nullopt},
               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
               // Leak reports about the graphics drivers would change the exit code of sanitizer builds.
               {"ASAN_OPTIONS", "detect_leaks=0"}};
    for (auto& [name, value] : extra) env[name] = value;
    return env;
  }

  void set_preference(const std::string& name, const std::string& value) {
    ScopedEnv env;
    env.set("BROSK_ROOT", root_.path().string());
    auto key = RegKey::create(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
    ASSERT_TRUE(key) << key.error().message();
    ASSERT_TRUE(key->set_value(name, RegValue::string(value)));
  }

  std::vector<std::string> program(std::vector<std::string> args) {
    args.insert(args.begin(), BROSK_PROGRAM);
    return args;
  }

  // A file of the test's own to work on: jobs write beside what they are given.
  std::string sample_file() {
    const std::filesystem::path file = files_ / "a.txt";
    if (!std::filesystem::exists(file)) write_file(file, "sample");
    return file.string();
  }

  VirtualDisplay display_;
  TempDir root_;
  TempDir files_;
};

}  // namespace brosk::test
