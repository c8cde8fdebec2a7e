/*
 * Covers the lookup at two levels: TranslationMaps over the tiny test tables, and translate() over
 * the program's own tables through the shared translation_maps(). Both answer nullopt when there
 * is no translation, and leave the fallback to English to their caller.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "locales/localized.hpp"
#include "locales/test_tables.hpp"

namespace brosk {
namespace {

TEST(TranslationMaps, ExactKeysOfEachTableLanguage) {
  const TranslationMaps maps(test::tiny_table);
  // value_or("-") gives EXPECT_STREQ a readable string to show when the key is missing.
  EXPECT_STREQ(maps.find(UiLanguage::De, "Cancel").value_or("-"), "Abbrechen");
  EXPECT_STREQ(maps.find(UiLanguage::Fr, "Cancel").value_or("-"), "Annuler");
  EXPECT_STREQ(maps.find(UiLanguage::Pl, "file|files").value_or("-"), "plik|pliki|plików");
  // Keys compare by their exact bytes.
  for (const char* near : {"cancel", "Cancel ", " Cancel", "Cance", "CANCEL", ""})
    EXPECT_EQ(maps.find(UiLanguage::De, near), std::nullopt) << '"' << near << '"';
  EXPECT_EQ(maps.find(UiLanguage::It, "Cancel"), std::nullopt);
  // Ukrainian and English have no map, whatever the source offers for them.
  EXPECT_EQ(maps.find(UiLanguage::Uk, "Cancel"), std::nullopt);
  EXPECT_EQ(maps.find(UiLanguage::En, "Cancel"), std::nullopt);
}

TEST(TranslationMaps, FirstRowOfARepeatedKeyWins) {
  const TranslationMaps maps(test::tiny_table);
  // The tiny German table holds "Cancel" twice; the later row must not replace "Abbrechen".
  EXPECT_STREQ(maps.find(UiLanguage::De, "Cancel").value_or("-"), "Abbrechen");
}

TEST(Translate, SourceLanguagesAndUnknownTextsHaveNone) {
  // These texts are keys of the real tables, so the nullopt comes from the language and not from
  // an unknown text.
  for (const char* text : {"Cancel", "file|files", "Not enough disk space: {0} MB needed, {1} MB free."}) {
    EXPECT_EQ(translate(UiLanguage::Uk, text), std::nullopt);
    EXPECT_EQ(translate(UiLanguage::En, text), std::nullopt);
  }
  for (const UiLanguage language : {UiLanguage::De, UiLanguage::Fr, UiLanguage::It, UiLanguage::Es, UiLanguage::Pl})
    EXPECT_EQ(translate(language, "a text that no table holds ✗"), std::nullopt);
}

TEST(Translate, ConcurrentFirstUseBuildsTheMapsOnce) {
  constexpr int thread_count = 8;
  // Holds the threads back until all eight have arrived, so that their calls overlap as closely as
  // possible.
  std::latch start(thread_count);
  std::vector<const TranslationMaps*> seen(thread_count);
  std::vector<std::optional<const char*>> answers(thread_count);
  {
    // The jthreads join at the end of this block, so the results below are read after the last
    // write. The vectors are declared outside it to outlive the threads.
    std::vector<std::jthread> threads;
    for (int i = 0; i < thread_count; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        // Each thread writes just its own element, so the vectors need no lock.
        answers[i] = translate(UiLanguage::De, "Cancel");
        seen[i] = &translation_maps();
      });
  }
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_STREQ(*answers[0], "Abbrechen");
  for (int i = 1; i < thread_count; ++i) {
    // Equal addresses show that the threads share one set of maps.
    EXPECT_EQ(seen[i], seen[0]);
    ASSERT_TRUE(answers[i].has_value());
    EXPECT_STREQ(*answers[i], *answers[0]);
  }
}

}  // namespace
}  // namespace brosk
