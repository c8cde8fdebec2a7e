// A test's own registry and locale environment, and a fresh interface-language cache afterwards.
#pragma once

#include <gtest/gtest.h>

#include "locales/language.hpp"
#include "locales/preferences.hpp"
#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

class LocaleTest : public ::testing::Test {
 protected:
  LocaleTest() {
    env_.set("BROSK_ROOT", root_.path().string());
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) env_.set(name, std::nullopt);
    clear_language_cache();
  }
  ~LocaleTest() override { clear_language_cache(); }

  // The system's interface language, as a locale name ("uk_UA.UTF-8"); nullopt leaves it unset.
  void set_system_locale(const std::optional<std::string>& locale) { env_.set("LANG", locale); }

  static void set_preference(std::string_view name, const RegValue& value) {
    auto key = RegKey::create(RegHive::CurrentUser, preferences_key);
    ASSERT_TRUE(key) << key.error().message();
    auto set = key->set_value(name, value);
    ASSERT_TRUE(set) << set.error().message();
  }

  TempDir root_;
  ScopedEnv env_;
};

}  // namespace brosk::test
