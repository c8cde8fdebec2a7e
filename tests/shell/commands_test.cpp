// The context-menu commands as the file manager sees them: the root entry, the enumerator of its five
// sub-commands, their titles in the user's language, icons, names, and the visibility rules.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "shell_host.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

ShellLibrary& library() { return ShellLibrary::built(); }

constexpr GUID row_names[] = {
    {0x5FB77A25, 0x0BF5, 0x4EA9, {0x89, 0xF5, 0x65, 0x55, 0x5B, 0x12, 0x4E, 0xAE}},
    {0xB52BA68C, 0xD00E, 0x46C8, {0xB2, 0xE6, 0x17, 0xB6, 0x5F, 0x6C, 0x79, 0xEC}},
    {0x1D9EB609, 0xB792, 0x47B6, {0x8A, 0xBD, 0x6D, 0x24, 0x35, 0x4C, 0xC2, 0x6C}},
    {0x00579DD0, 0x1B08, 0x4227, {0xBE, 0xB4, 0x6C, 0x02, 0x19, 0xBF, 0x05, 0xFE}},
    {0x783019C2, 0x08FD, 0x40F7, {0x9A, 0xF4, 0x9A, 0x13, 0xFD, 0x1B, 0x85, 0x17}},
};

// The table row of a sub-command, by its canonical name; -1 when it is none of them.
int row_of(IExplorerCommand* command) {
  GUID name{};
  // A failed call and an unknown name both give -1, which no expected row matches.
  if (command->GetCanonicalName(&name) != S_OK) return -1;
  for (int row = 0; row < 5; ++row)
    if (row_names[row] == name) return row;
  return -1;
}

// A private registry and an English system language for each test.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the registry at this test's own directory, so a language stored by one test cannot
    // reach another.
    env_.set("BROSK_ROOT", root_.path().string());
    env_.set("LC_ALL", "C.UTF-8");
    ASSERT_EQ(library().can_unload_now(), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(library().can_unload_now(), S_OK) << "objects left behind";
    // Counts the fake shell items still alive, so a selection that the library failed to release
    // is noticed even when its own objects are gone.
    EXPECT_EQ(live_fake_objects(), 0) << "the library kept a shell item";
  }
  // Takes a RegValue, not a string, so that a test can also store a value of the wrong type. The
  // key is created when it is missing.
  void set_language(const RegValue& value) {
    auto key = RegKey::create(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set_value("Language", value));
  }

  // Members are destroyed in reverse order, so the environment object goes before the directory
  // that its variable names.
  TempDir root_;
  ScopedEnv env_;
};

// Asks without a selection, as the title does not depend on one. The text belongs to the caller
// and take_text has to free it; the balance test below counts on that.
std::string title_of(IExplorerCommand* command) {
  LPWSTR title = nullptr;
  EXPECT_EQ(command->GetTitle(nullptr, &title), S_OK);
  return take_text(title);
}

std::string icon_of(IExplorerCommand* command) {
  LPWSTR icon = nullptr;
  EXPECT_EQ(command->GetIcon(nullptr, &icon), S_OK);
  return take_text(icon);
}

TEST_F(Commands, RootEntry) {
  auto root = library().root();
  EXPECT_EQ(title_of(root.get()), "BROSK");
  // The icon is given as the program's path beside the library, a comma and a number. By the
  // Windows convention a negative number names a resource by its id, not by its position.
  EXPECT_EQ(icon_of(root.get()), (library().folder() / "brosk").string() + ",-1");
  // A non-null marker: the output must be nulled even though the method is not implemented.
  LPWSTR tip = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(root->GetToolTip(nullptr, &tip), E_NOTIMPL);
  EXPECT_EQ(tip, nullptr);
  GUID name{};
  EXPECT_EQ(root->GetCanonicalName(&name), S_OK);
  // The root goes by the id of the class itself, while the sub-commands have names of their own.
  EXPECT_EQ(name, CLSID_BroskExtension);
  EXPECT_EQ(root->GetCanonicalName(nullptr), E_POINTER);
  EXPCMDFLAGS flags = 99;
  EXPECT_EQ(root->GetFlags(&flags), S_OK);
  EXPECT_EQ(flags, ECF_HASSUBCOMMANDS);
  // The selection lives only until the end of this statement, so a reference kept by the command
  // would show in TearDown.
  EXPECT_EQ(root->Invoke(selection_of({"/d/a.zip"}).get(), nullptr), S_OK);
  EXPECT_EQ(root->GetTitle(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(root->EnumSubCommands(nullptr), E_POINTER);
}

struct RowCase {
  int row;
  const char* icon;
};

TEST_F(Commands, SubCommandsInTableOrder) {
  // The icon numbers do not follow the menu order: row 0 has 105, row 1 has 101 and row 2 has 103.
  const RowCase rows[] = {{0, ",-105"}, {1, ",-101"}, {2, ",-103"}, {3, ",-102"}, {4, ",-104"}};
  auto root = library().root();
  auto commands = sub_commands(root.get());
  // Fatal, since the loop indexes the commands by row.
  ASSERT_EQ(commands.size(), 5u);
  for (const RowCase& c : rows) {
    SCOPED_TRACE(c.row);
    IExplorerCommand* command = commands[c.row].get();
    EXPECT_EQ(row_of(command), c.row);
    EXPECT_EQ(icon_of(command), (library().folder() / "brosk").string() + c.icon);
    EXPCMDFLAGS flags = 99;
    EXPECT_EQ(command->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, ECF_DEFAULT);
    LPWSTR tip = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(command->GetToolTip(nullptr, &tip), E_NOTIMPL);
    EXPECT_EQ(tip, nullptr);
    IEnumExplorerCommand* nested = reinterpret_cast<IEnumExplorerCommand*>(1);
    // A sub-command has no menu below it: the call is refused and the output nulled.
    EXPECT_EQ(command->EnumSubCommands(&nested), E_NOTIMPL);
    EXPECT_EQ(nested, nullptr);
    EXPCMDSTATE state = 99;
    EXPECT_EQ(command->GetState(nullptr, 0, nullptr), E_POINTER);
    // A missing selection is no error; the command answers that it is hidden.
    EXPECT_EQ(command->GetState(nullptr, 0, &state), S_OK);
    EXPECT_EQ(state, ECS_HIDDEN) << "no selection";
  }
}

// One call on an enumerator and what it must give: for Next the rows handed out, in order.
enum class Op { Next, NextWithoutFetched, Skip, Reset };
// The count is unused for Reset, and the rows stay empty for every step that hands nothing out.
struct EnumStep {
  const char* what;
  Op op;
  ULONG count;
  HRESULT expected;
  std::vector<int> rows;
};

TEST_F(Commands, EnumeratorWalksTheTable) {
  // One enumerator goes through all the steps, so their order matters. After the first reset the
  // position runs 0, 1, still 1 for zero asked, 4 after the skip of 3, and 5 once row 4 is handed
  // out. Next returns S_FALSE when it gives fewer than asked. Skipping 1 from 4 just reaches the
  // end and is S_OK, while 3 from 4 would be 7: that is S_FALSE and stops at 5. The largest skip
  // has to stop there too, as the call after it shows.
  const EnumStep steps[] = {
      {"ten asked from the start: five", Op::Next, 10, S_FALSE, {0, 1, 2, 3, 4}},
      {"again: none left", Op::Next, 10, S_FALSE, {}},
      {"reset", Op::Reset, 0, S_OK, {}},
      {"the first row again", Op::Next, 1, S_OK, {0}},
      {"zero asked is filled", Op::Next, 0, S_OK, {}},
      {"skip to the last row", Op::Skip, 3, S_OK, {}},
      {"the count pointer is optional", Op::NextWithoutFetched, 1, S_OK, {4}},
      {"reset", Op::Reset, 0, S_OK, {}},
      {"skip to position 4", Op::Skip, 4, S_OK, {}},
      {"skip 1 from 4 ends exactly at the end", Op::Skip, 1, S_OK, {}},
      {"reset", Op::Reset, 0, S_OK, {}},
      {"skip to position 4 again", Op::Skip, 4, S_OK, {}},
      {"skip 3 from 4 goes past the end", Op::Skip, 3, S_FALSE, {}},
      {"nothing after the end", Op::Next, 1, S_FALSE, {}},
      {"reset", Op::Reset, 0, S_OK, {}},
      {"the largest skip", Op::Skip, 0xFFFFFFFFu, S_FALSE, {}},
      {"lands at the end", Op::Next, 2, S_FALSE, {}},
  };
  auto root = library().root();
  ComRef<IEnumExplorerCommand> enumerator;
  ASSERT_EQ(root->EnumSubCommands(enumerator.put()), S_OK);
  for (const EnumStep& step : steps) {
    SCOPED_TRACE(step.what);
    switch (step.op) {
      case Op::Next:
      case Op::NextWithoutFetched: {
        // More slots than the five rows and the ten asked for, all null at first. What was filled
        // can therefore be found without the fetched count, and a sixth command would be seen.
        std::array<IExplorerCommand*, 12> slots{};
        ULONG fetched = 99;
        const bool with_count = step.op == Op::Next;
        EXPECT_EQ(enumerator->Next(step.count, slots.data(), with_count ? &fetched : nullptr), step.expected);
        if (with_count) {
          EXPECT_EQ(fetched, step.rows.size());
        }
        std::vector<int> rows;
        for (IExplorerCommand* command : slots) {
          if (command == nullptr) continue;
          rows.push_back(row_of(command));
          // Also frees the command, so the walk leaves nothing for TearDown to find.
          EXPECT_EQ(command->Release(), 0u) << "each command is handed out with its one reference";
        }
        EXPECT_EQ(rows, step.rows);
        break;
      }
      case Op::Skip: EXPECT_EQ(enumerator->Skip(step.count), step.expected); break;
      case Op::Reset: EXPECT_EQ(enumerator->Reset(), step.expected); break;
    }
  }
  // Without an array there is nowhere to put a command.
  EXPECT_EQ(enumerator->Next(1, nullptr, nullptr), E_POINTER);
}

TEST_F(Commands, CloneStartsWhereItsOriginalIs) {
  auto root = library().root();
  ComRef<IEnumExplorerCommand> original;
  ASSERT_EQ(root->EnumSubCommands(original.put()), S_OK);
  // Moves the original off the start; otherwise a clone that began at row 0 would pass unnoticed.
  ASSERT_EQ(original->Skip(2), S_OK);
  ComRef<IEnumExplorerCommand> clone;
  EXPECT_EQ(original->Clone(nullptr), E_POINTER);
  ASSERT_EQ(original->Clone(clone.put()), S_OK);
  auto rows_of_next = [](IEnumExplorerCommand* enumerator, ULONG count) {
    // Five slots, so the count passed in may be at most 5.
    std::array<IExplorerCommand*, 5> slots{};
    ULONG fetched = 0;
    enumerator->Next(count, slots.data(), &fetched);
    std::vector<int> rows;
    for (ULONG i = 0; i < fetched; ++i) {
      rows.push_back(row_of(slots[i]));
      slots[i]->Release();
    }
    return rows;
  };
  // The clone runs to the end first. The original must still be at row 2 afterwards.
  EXPECT_EQ(rows_of_next(clone.get(), 5), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(rows_of_next(original.get(), 1), (std::vector<int>{2})) << "the clone moves on its own";
}

// Titles of rows 0 to 4 in one language.
using Titles = std::array<const char*, 5>;
// The position in each list is the row in row_names, so the two orders have to stay in step.
const Titles titles_uk = {"Додати в архів…", "Архівувати", "Розархівувати", "Зашифрувати + архівувати",
                          "Розпакувати + розшифрувати"};
const Titles titles_en = {"Add to archive…", "Archive", "Extract", "Encrypt + archive", "Decrypt + extract"};
const Titles titles_de = {"Zum Archiv hinzufügen…", "Archivieren", "Entpacken", "Verschlüsseln + archivieren",
                          "Entschlüsseln + entpacken"};
const Titles titles_fr = {"Ajouter à l'archive…", "Archiver", "Extraire", "Chiffrer + archiver",
                          "Déchiffrer + extraire"};
const Titles titles_it = {"Aggiungi all'archivio…", "Archivia", "Estrai", "Cifra + archivia", "Decifra + estrai"};
const Titles titles_es = {"Añadir al archivo…", "Archivar", "Extraer", "Cifrar + archivar", "Descifrar + extraer"};
const Titles titles_pl = {"Dodaj do archiwum…", "Archiwizuj", "Wypakuj", "Zaszyfruj + archiwizuj",
                          "Odszyfruj + wypakuj"};

// A stored preference, a system locale and the titles that the two together must give.
struct LanguageCase {
  const char* name;
  std::optional<RegValue> preference;  // none: no Language value at all
  const char* system_locale;
  const Titles* titles;
};

TEST_F(Commands, TitlesFollowTheLanguagePreferenceElseTheSystem) {
  // Where a preference must win or lose, the locale is mostly another language, so the result
  // tells which of them was used: "en" under a German system gives English, "PL" under the same
  // system gives German. The value with trailing NULs states its length of 4, because the literal
  // alone would end at the first NUL. The overlong value is "uk" with 62 blanks, 64 characters in
  // all, and is passed over in favour of the system's language.
  const LanguageCase cases[] = {
      {"uk", RegValue::string("uk"), "C.UTF-8", &titles_uk},
      {"en", RegValue::string("en"), "de_DE.UTF-8", &titles_en},
      {"de", RegValue::string("de"), "C.UTF-8", &titles_de},
      {"fr", RegValue::string("fr"), "C.UTF-8", &titles_fr},
      {"it", RegValue::string("it"), "C.UTF-8", &titles_it},
      {"es", RegValue::string("es"), "C.UTF-8", &titles_es},
      {"pl", RegValue::string("pl"), "C.UTF-8", &titles_pl},
      {"trailing NULs are dropped", RegValue::string(std::string("de\0\0", 4)), "C.UTF-8", &titles_de},
      {"absent: the system's English", std::nullopt, "C.UTF-8", &titles_en},
      {"absent: the system's Ukrainian", std::nullopt, "uk_UA.UTF-8", &titles_uk},
      {"capitals are no code", RegValue::string("PL"), "de_DE.UTF-8", &titles_de},
      {"an unknown code is not English", RegValue::string("ru"), "fr_FR.UTF-8", &titles_fr},
      {"empty", RegValue::string(""), "it_IT.UTF-8", &titles_it},
      {"padded", RegValue::string(" pl"), "es_ES.UTF-8", &titles_es},
      {"another type", RegValue::dword(6), "pl_PL.UTF-8", &titles_pl},
      {"too long to be read", RegValue::string("uk" + std::string(62, ' ')), "C.UTF-8", &titles_en},
      {"an unknown system language is English", std::nullopt, "ru_RU.UTF-8", &titles_en},
  };
  auto root = library().root();
  // Made once, before any language is set, so the titles of existing commands have to follow every
  // change.
  auto commands = sub_commands(root.get());
  ASSERT_EQ(commands.size(), 5u);
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Preferences outlive a step, so a case without one must delete the key; otherwise the value
    // of the case before would still decide. The result of the deletion is ignored, as the key
    // need not exist.
    if (c.preference) {
      set_language(*c.preference);
    } else {
      (void)RegKey::delete_tree(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
    }
    env_.set("LC_ALL", c.system_locale);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(title_of(commands[row].get()), (*c.titles)[row]) << "row " << row;
    // The root shows the product's name, which is not translated.
    EXPECT_EQ(title_of(root.get()), "BROSK");
  }
}

TEST_F(Commands, TitleIsReadAnewOnEveryCall) {
  auto root = library().root();
  // One command object is asked twice with a change between, so a title kept from its creation or
  // from the first call would fail.
  auto decrypt = sub_command(root.get(), row_names[4]);
  set_language(RegValue::string("de"));
  EXPECT_EQ(title_of(decrypt.get()), "Entschlüsseln + entpacken");
  set_language(RegValue::string("uk"));
  EXPECT_EQ(title_of(decrypt.get()), "Розпакувати + розшифрувати");
}

// The visible rows of a selection: 'x' shown, '.' hidden, for add, pack, unpack, pack-enc and the
// .klna unpack; the root is hidden exactly when every row is.
struct VisibilityCase {
  const char* name;
  std::vector<FakeItem> items;
  const char* visible;
};

FakeItem file(std::string path) { return {std::move(path)}; }

// Builds a path of exactly the given length, counting the leading "/d/" and the ending. For 32768
// and ".zip" that leaves 32761 letters. The length must be at least 3 plus the ending's, or the
// unsigned subtraction wraps round.
std::string long_name(std::size_t units, std::string_view ending) {
  return "/d/" + std::string(units - 3 - ending.size(), 'a') + std::string(ending);
}

// Add, pack and pack-enc show as soon as one item has a path. Unpack needs a name that ends like
// an archive, the last row one that ends like a container, and a single matching item among others
// is enough.
TEST_F(Commands, VisibilityByTheSelectedNames) {
  // A volume number needs three digits or more and is cut once before the extension is looked at.
  // "set.zip.001.002" becomes "set.zip.001", whose ending is no archive's, and "report.2024"
  // becomes "report", which has no extension left. In the last row 32,770 units lose their final
  // two, so ".zip" is read as ".z" and extract stays hidden; at exactly 32,768 the ending
  // survives.
  const VisibilityCase cases[] = {
      {"nothing selected", {}, "....."},
      {"an ordinary file", {file("/d/photo.jpg")}, "xx.x."},
      {"one archive among others is enough, in any case", {file("/d/a.txt"), file("/d/b.ZIP")}, "xxxx."},
      {"a container", {file("/d/secret.klna")}, "xx.xx"},
      {"a container's volume", {file("/d/secret.klna.001")}, "xx.xx"},
      {"a container in capitals", {file("/d/SECRET.KLNA")}, "xx.xx"},
      {"a numbered volume", {file("/d/set.7z.001")}, "xxxx."},
      {"a long volume number", {file("/d/set.zip.1234")}, "xxxx."},
      {"two digits are no volume number", {file("/d/set.7z.01")}, "xx.x."},
      {"the volume number is cut once", {file("/d/set.zip.001.002")}, "xx.x."},
      {"a number alone is no extension", {file("/d/report.2024")}, "xx.x."},
      {"a compressed TAR", {file("/d/src.tar.gz")}, "xxxx."},
      {"a trailing dot", {file("/d/archive.")}, "xx.x."},
      {"a name that starts with its only dot", {file("/d/.zip")}, "xx.x."},
      {"a folder named like an archive", {file("/d/old.zip")}, "xxxx."},
      {"the same folder with a trailing slash", {file("/d/old.zip/")}, "xxxx."},
      {"a path ending in ..", {file("/d/x.zip/..")}, "xx.x."},
      {"the root folder", {file("/")}, "xx.x."},
      {"no ASCII folding beyond ASCII", {file("/d/x.\xEF\xBC\xBA\xEF\xBC\xA9\xEF\xBC\xB0")}, "xx.x."},
      {"an item without a file-system path", {{std::nullopt}}, "....."},
      {"such an item beside an archive", {{std::nullopt}, file("/d/a.rar")}, "xxxx."},
      {"an item that cannot be had", {{"/d/a.zip", true}, file("/d/s.klna")}, "xx.xx"},
      {"a name of exactly 32,768 units without its NUL", {{long_name(32768, ".zip"), false, true}}, "xxxx."},
      {"a longer name is cut at 32,768 units", {file(long_name(32770, ".zip"))}, "xx.x."},
  };
  auto root = library().root();
  auto commands = sub_commands(root.get());
  ASSERT_EQ(commands.size(), 5u);
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case and released at its end, so TearDown can tell whether the library
    // kept an item.
    auto items = fake_selection(c.items);
    std::string visible;
    for (auto& command : commands) {
      EXPCMDSTATE state = 99;
      // The second argument tells the command whether it may be slow. It is 1 here and 0 for the
      // root below, and both must get a full answer at once.
      EXPECT_EQ(command->GetState(items.get(), 1, &state), S_OK);
      EXPECT_TRUE(state == ECS_ENABLED || state == ECS_HIDDEN) << "never shown disabled";
      visible.push_back(state == ECS_ENABLED ? 'x' : '.');
    }
    EXPECT_EQ(visible, c.visible);
    EXPCMDSTATE root_state = 99;
    EXPECT_EQ(root->GetState(items.get(), 0, &root_state), S_OK);
    // Keeps an entry with an empty submenu from appearing.
    EXPECT_EQ(root_state, visible == "....." ? ECS_HIDDEN : ECS_ENABLED);
  }
}

TEST_F(Commands, EveryArchiveExtensionShowsExtract) {
  // Each ending is tried alone, so one missing from the library's list is named by the trace.
  const char* extensions[] = {"zip", "7z",   "rar", "tar", "tgz",  "tbz", "tbz2", "txz", "tlz", "tzst", "tlz4", "gz",
                              "bz2", "xz",   "lzma", "lz", "zst", "lz4", "cab", "lzh", "lha", "iso", "arj"};
  auto root = library().root();
  auto extract = sub_command(root.get(), row_names[2]);
  auto decrypt = sub_command(root.get(), row_names[4]);
  for (const char* extension : extensions) {
    SCOPED_TRACE(extension);
    auto items = selection_of({std::string("/d/file.") + extension});
    EXPCMDSTATE state = 99;
    EXPECT_EQ(extract->GetState(items.get(), 0, &state), S_OK);
    EXPECT_EQ(state, ECS_ENABLED);
    // None of these is a container, so decrypt has to stay hidden for all of them.
    EXPECT_EQ(decrypt->GetState(items.get(), 0, &state), S_OK);
    EXPECT_EQ(state, ECS_HIDDEN);
  }
}

TEST_F(Commands, TextsAreBalancedAndOutOfMemoryIsReported) {
  // The later counts are compared with this one, not with 0, so blocks that already exist do not
  // disturb the test.
  const std::int64_t before = live_task_blocks();
  {
    // Everything made here is released at the end of the block, before the blocks are counted
    // again.
    auto root = library().root();
    auto commands = sub_commands(root.get());
    auto items = selection_of({"/d/a.zip", "/d/b.klna"});
    for (auto& command : commands) {
      // The text itself is not needed: the helper fetches it and frees it.
      title_of(command.get());
      icon_of(command.get());
      EXPCMDSTATE state = 0;
      // To answer, the command has to ask both items for their names, and those are blocks it must
      // free itself.
      EXPECT_EQ(command->GetState(items.get(), 0, &state), S_OK);
    }
  }
  EXPECT_EQ(live_task_blocks(), before) << "every name the library was given was freed by it";

  auto root = library().root();
  struct Call {
    const char* name;
    // A plain function pointer suffices because the lambdas below capture nothing.
    HRESULT (*call)(IExplorerCommand*, LPWSTR*);
  };
  const Call calls[] = {
      {"GetTitle", [](IExplorerCommand* c, LPWSTR* out) { return c->GetTitle(nullptr, out); }},
      {"GetIcon", [](IExplorerCommand* c, LPWSTR* out) { return c->GetIcon(nullptr, out); }},
  };
  auto add = sub_command(root.get(), row_names[0]);
  for (const Call& call : calls) {
    // The root and a sub-command are both tried, as each has to handle the failure for its title
    // and its icon.
    for (IExplorerCommand* command : {root.get(), add.get()}) {
      SCOPED_TRACE(call.name);
      LPWSTR text = reinterpret_cast<LPWSTR>(1);
      // Allocations fail only around this one call and work again before the results are checked,
      // so nothing else is hit by it.
      fail_task_allocations(1);
      EXPECT_EQ(call.call(command, &text), E_OUTOFMEMORY);
      fail_task_allocations(0);
      EXPECT_EQ(text, nullptr);
    }
  }
  // The failed calls may not leave a half-made text behind either.
  EXPECT_EQ(live_task_blocks(), before);
}

}  // namespace
}  // namespace brosk::test
