/*
 * Exercises a registry store kept as one text file per hive. Most tests use a fixture that points
 * BROSK_ROOT at a temporary folder, so the user's own settings stay untouched. Keys are handles
 * whose reads and changes go back to the hive file, which is how other handles, threads and
 * processes see a change. Writes to the machine hive depend on an elevation switch shared by the
 * whole process. Later tests place hive files written by hand, or race writers and a reader on one
 * file.
 */
#include "platform/registry.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using test::ScopedEnv;
using test::TempDir;

class Registry : public ::testing::Test {
 protected:
  Registry() {
    env_.set("BROSK_ROOT", root_.path().string());
    // Removes a value inherited from the calling shell, so a test starts without elevation.
    env_.set("BROSK_ELEVATED", std::nullopt);
  }
  // The override lives outside the fixture, so a test that switched it would otherwise change the
  // tests that run after it.
  ~Registry() override { set_registry_elevated(std::nullopt); }

  // The stems in use are current_user and local_machine. Tests need the path to plant, damage or
  // inspect the file behind the API.
  std::filesystem::path hive_file(std::string_view stem) const {
    return root_ / "registry" / (std::string(stem) + ".hive");
  }
  static RegKey make_key(RegHive hive, std::string_view path) {
    auto key = RegKey::create(hive, path);
    // ASSERT_ macros return without a value and cannot be used here, as this function returns the
    // key. The streamed part is evaluated only when the check fails, so error() is not called on a
    // good result.
    EXPECT_TRUE(key.has_value()) << key.error().message();
    return *key;
  }

  // Members are destroyed in reverse order, so the folder goes after env_.
  TempDir root_;
  ScopedEnv env_;
};

std::vector<std::uint8_t> all_bytes() {
  // Holds 0 to 255 once each, so bytes that could upset a text file, such as zero, quote and
  // newline, are covered.
  std::vector<std::uint8_t> bytes(256);
  for (unsigned i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST_F(Registry, EveryValueTypeRoundTrips) {
  using namespace std::string_literals;
  // The last name is empty, which is the key's default value. The s suffix in the nuls row keeps
  // both trailing zeros, giving a length of four. Invalid UTF-8 must come back byte for byte, and
  // the empty string in the middle of a list must not be taken for the end of that list.
  const std::vector<RegNamedValue> cases = {
      {"plain", RegValue::string("pl")},
      {"empty", RegValue::string("")},
      {"nuls", RegValue::string("pl\0\0"s)},
      {"awkward", RegValue::string("a \"quoted\" C:\\path\\ and\nline\tbreak \x7f \x01 end\\")},
      {"unicode", RegValue::string("Зашифрований архів «Калина» 🔒")},
      {"not utf-8", RegValue::string("\xff\xfe\xc3")},
      {"expand", RegValue::expand_string("%LOCALAPPDATA%\\Programs\\BROSK")},
      {"zero", RegValue::dword(0)},
      {"max", RegValue::dword(0xFFFFFFFFu)},
      {"blob", RegValue::binary(all_bytes())},
      {"no bytes", RegValue::binary({})},
      {"list", RegValue::multi_string({"22000", "", "zweite \"Zeile\""})},
      {"empty list", RegValue::multi_string({})},
      {"big endian", RegValue::dword_big_endian(0x01020304u)},
      {"", RegValue::string("the default value")},
  };
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK\\Types");
  for (const auto& [name, value] : cases) ASSERT_TRUE(key.set_value(name, value)) << name;

  // Each read goes to the file again, so this is a round trip through the stored form.
  auto reopened = RegKey::open(RegHive::CurrentUser, "Software\\BROSK\\Types");
  ASSERT_TRUE(reopened);
  for (const auto& [name, value] : cases) {
    auto read = reopened->value(name);
    ASSERT_TRUE(read) << name << ": " << read.error().message();
    EXPECT_EQ(*read, value) << name;
  }
  auto listed = reopened->values();
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, cases);  // in the order first set
}

TEST_F(Registry, ReplacingAValueChangesItsTypeAndData) {
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
  ASSERT_TRUE(key.set_value("Windows11Menu", RegValue::string("off")));
  // Type and data are replaced together, and the size check shows that no second entry was added.
  ASSERT_TRUE(key.set_value("Windows11Menu", RegValue::dword(0)));
  EXPECT_EQ(key.value("Windows11Menu"), RegValue::dword(0));
  EXPECT_EQ(key.values()->size(), 1u);
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirFirstCase) {
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
  ASSERT_TRUE(key.set_value("Language", RegValue::string("de")));

  auto upper = RegKey::open(RegHive::CurrentUser, "SOFTWARE\\brosk\\PREFERENCES");
  ASSERT_TRUE(upper) << upper.error().message();
  EXPECT_EQ(upper->value("LANGUAGE"), RegValue::string("de"));

  // Writing through another handle in another case hits the same value: the data becomes pl while
  // the stored name stays Language.
  ASSERT_TRUE(upper->set_value("language", RegValue::string("pl")));
  auto values = key.values();
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0], (RegNamedValue{"Language", RegValue::string("pl")}));

  // Creating with other case opens the existing key; its name keeps the first case.
  ASSERT_TRUE(RegKey::create(RegHive::CurrentUser, "software\\Brosk"));
  // The parent lists a single key, although BROSK, brosk and Brosk have all been used to reach it.
  auto software = RegKey::open(RegHive::CurrentUser, "Software");
  ASSERT_TRUE(software);
  EXPECT_EQ(software->subkey_names(), std::vector<std::string>{"BROSK"});

  // Case folding covers letters beyond ASCII.
  const RegKey cyrillic = make_key(RegHive::CurrentUser, "Software\\Ключ");
  ASSERT_TRUE(cyrillic.set_value("Мова", RegValue::string("uk")));
  auto folded = RegKey::open(RegHive::CurrentUser, "SOFTWARE\\КЛЮЧ");
  ASSERT_TRUE(folded) << folded.error().message();
  EXPECT_EQ(folded->value("МОВА"), RegValue::string("uk"));

  ASSERT_TRUE(key.delete_value("LANGUAGE"));
  EXPECT_EQ(key.value("Language").error().kind(), IoErrorKind::NotFound);
}

TEST_F(Registry, SubkeysAreListedByNameWithoutRegardToCase) {
  const RegKey classes = make_key(RegHive::CurrentUser, "Software\\Classes");
  for (const char* name : {"Directory", "*", ".klna", "BROSK.Encrypted", "clsid"})
    ASSERT_TRUE(classes.create_subkey(name));
  // By bytes, Directory would come before clsid, since capital D is 0x44 and small c is 0x63.
  // Values, in contrast, are listed in the order in which they were set.
  EXPECT_EQ(classes.subkey_names(),
            (std::vector<std::string>{"*", ".klna", "BROSK.Encrypted", "clsid", "Directory"}));
}

TEST_F(Registry, MissingKeysAndValuesAreNotFound) {
  EXPECT_EQ(RegKey::open(RegHive::CurrentUser, "Software\\Nothing").error().kind(), IoErrorKind::NotFound);
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK");
  EXPECT_EQ(key.value("absent").error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(key.delete_value("absent").error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(RegKey::delete_tree(RegHive::CurrentUser, "Software\\Nothing").error().kind(), IoErrorKind::NotFound);
  // Here the parent is missing as well, and the answer must be the same.
  EXPECT_EQ(RegKey::delete_tree(RegHive::CurrentUser, "Software\\Nothing\\Deeper").error().kind(),
            IoErrorKind::NotFound);
  // Nothing was written by any of these.
  EXPECT_EQ(RegKey::open(RegHive::CurrentUser, "Software")->subkey_names(), std::vector<std::string>{"BROSK"});
}

TEST_F(Registry, MalformedPathsAreRefused) {
  // Each of these has an empty part: before the first backslash, after the last, between two, or
  // on both sides of a single one.
  for (const char* path : {"\\Software", "Software\\", "Software\\\\BROSK", "\\"}) {
    EXPECT_EQ(RegKey::create(RegHive::CurrentUser, path).error().kind(), IoErrorKind::InvalidInput) << path;
    EXPECT_EQ(RegKey::open(RegHive::CurrentUser, path).error().kind(), IoErrorKind::InvalidInput) << path;
  }
  std::string deep = "k";
  // One part plus 512 more makes 513 levels, which is refused as too deep.
  for (int i = 0; i < 512; ++i) deep += "\\k";
  EXPECT_EQ(RegKey::create(RegHive::CurrentUser, deep).error().kind(), IoErrorKind::InvalidInput);
  // The empty path names the hive's root key, which cannot be deleted.
  EXPECT_EQ(RegKey::delete_tree(RegHive::CurrentUser, "").error().kind(), IoErrorKind::InvalidInput);
}

TEST_F(Registry, DeleteTreeRemovesTheKeyWithEverythingBelowIt) {
  // The star is a literal key name, not a pattern. Two keys are made below the same shell key so
  // that the deletion has a sibling it must spare.
  const RegKey verb = make_key(RegHive::CurrentUser, "Software\\Classes\\*\\shell\\BROSK");
  ASSERT_TRUE(verb.set_value("MUIVerb", RegValue::string("BROSK")));
  const RegKey command = make_key(RegHive::CurrentUser, "Software\\Classes\\*\\shell\\BROSK\\command");
  ASSERT_TRUE(command.set_value("", RegValue::string("brosk unpack \"%1\"")));
  ASSERT_TRUE(make_key(RegHive::CurrentUser, "Software\\Classes\\*\\shell\\Other").set_value("", RegValue::dword(1)));

  // Spelled in another case than at creation. The command key one level down has to go with its
  // parent.
  ASSERT_TRUE(RegKey::delete_tree(RegHive::CurrentUser, "software\\classes\\*\\SHELL\\brosk"));
  EXPECT_EQ(RegKey::open(RegHive::CurrentUser, "Software\\Classes\\*\\shell\\BROSK").error().kind(),
            IoErrorKind::NotFound);
  // A key deleted by someone else fails on the handle that opened it.
  EXPECT_EQ(command.value("").error().kind(), IoErrorKind::NotFound);
  // A write must not bring the deleted key back.
  EXPECT_EQ(command.set_value("x", RegValue::dword(1)).error().kind(), IoErrorKind::NotFound);
  // Its sibling is untouched.
  auto other = RegKey::open(RegHive::CurrentUser, "Software\\Classes\\*\\shell\\Other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->value(""), RegValue::dword(1));
}

TEST_F(Registry, MachineHiveWritesNeedElevation) {
  set_registry_elevated(false);
  auto refused = RegKey::create(RegHive::LocalMachine, "SOFTWARE\\Classes\\CLSID");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), IoErrorKind::PermissionDenied);
  // The refusal comes before anything is written, so no empty machine hive is left behind.
  EXPECT_FALSE(std::filesystem::exists(hive_file("local_machine")));

  set_registry_elevated(true);
  const RegKey key = make_key(RegHive::LocalMachine, "SOFTWARE\\Classes\\CLSID");
  ASSERT_TRUE(key.set_value("", RegValue::string("machine")));

  set_registry_elevated(false);
  // Reading stays allowed; every change, even re-creating an existing key, is refused.
  EXPECT_EQ(key.value(""), RegValue::string("machine"));
  EXPECT_EQ(RegKey::create(RegHive::LocalMachine, "SOFTWARE\\Classes\\CLSID").error().kind(),
            IoErrorKind::PermissionDenied);
  // This handle was obtained while elevated. Permission is checked at each change and not kept in
  // the handle, so it can no longer write once the switch is off.
  EXPECT_EQ(key.set_value("", RegValue::string("x")).error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(key.delete_value("").error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(RegKey::delete_tree(RegHive::LocalMachine, "SOFTWARE").error().kind(), IoErrorKind::PermissionDenied);
  EXPECT_EQ(key.value(""), RegValue::string("machine"));

  // The current user's hive is a separate store and needs no elevation.
  EXPECT_EQ(RegKey::open(RegHive::CurrentUser, "SOFTWARE\\Classes\\CLSID").error().kind(), IoErrorKind::NotFound);
  EXPECT_TRUE(RegKey::create(RegHive::CurrentUser, "SOFTWARE\\Classes\\CLSID"));
}

TEST_F(Registry, ElevationFollowsTheEnvironmentUnlessSwitched) {
  // nullopt removes the override, and since the fixture cleared the variable the answer is no.
  set_registry_elevated(std::nullopt);
  EXPECT_FALSE(registry_elevated());
  env_.set("BROSK_ELEVATED", "1");
  EXPECT_TRUE(registry_elevated());
  EXPECT_TRUE(RegKey::create(RegHive::LocalMachine, "SOFTWARE\\BROSK"));
  // The override wins over BROSK_ELEVATED, which is still 1 here.
  set_registry_elevated(false);
  EXPECT_FALSE(registry_elevated());
  env_.set("BROSK_ELEVATED", "0");
  set_registry_elevated(std::nullopt);
  EXPECT_FALSE(registry_elevated());
}

TEST_F(Registry, OnTheRealSystemElevationMeansRoot) {
  // Without BROSK_ROOT the real system applies, so this test asks only for the elevation state and
  // opens no key.
  env_.set("BROSK_ROOT", std::nullopt);
  env_.set("BROSK_ELEVATED", "1");  // only the emulation listens to it
  set_registry_elevated(std::nullopt);
  EXPECT_EQ(registry_elevated(), ::geteuid() == 0);
}

TEST_F(Registry, ClassesViewTakesTheUsersKeyWholeElseTheMachines) {
  set_registry_elevated(true);
  const RegKey machine = make_key(RegHive::LocalMachine, "Software\\Classes\\CLSID\\{X}\\InprocServer32");
  ASSERT_TRUE(machine.set_value("", RegValue::string("/machine/lib.so")));
  ASSERT_TRUE(machine.set_value("ThreadingModel", RegValue::string("Apartment")));

  // The path is given without a hive and without Software\Classes in front, and in another case
  // than the key was created with. hive() tells which of the two stores answered.
  auto seen = open_classes_root_key("clsid\\{x}\\InprocServer32");
  ASSERT_TRUE(seen) << seen.error().message();
  EXPECT_EQ(seen->hive(), RegHive::LocalMachine);
  EXPECT_EQ(seen->value("")->text, "/machine/lib.so");

  // A per-user key hides the machine's, even for the values it does not have.
  const RegKey user = make_key(RegHive::CurrentUser, "Software\\Classes\\CLSID\\{X}\\InprocServer32");
  ASSERT_TRUE(user.set_value("", RegValue::string("/user/lib.so")));
  seen = open_classes_root_key("CLSID\\{X}\\InprocServer32");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->hive(), RegHive::CurrentUser);
  EXPECT_EQ(seen->value("")->text, "/user/lib.so");
  EXPECT_EQ(seen->value("ThreadingModel").error().kind(), IoErrorKind::NotFound);

  EXPECT_EQ(open_classes_root_key("CLSID\\{Y}").error().kind(), IoErrorKind::NotFound);
}

// A file with the END line and checksum the store expects, around any body.
std::string sealed(const std::string& body) {
  // This is the 64-bit FNV-1a hash: XOR the byte in first, then multiply, wrapping at 64 bits. It
  // covers all text before the END line, including the last newline. An empty body would leave the
  // start value and give END cbf29ce484222325.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : body) {
    // char may be signed, and without the cast a byte of 0x80 or more would be sign-extended and
    // flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  // The line needs 4 + 16 + 1 characters and a closing zero, 22 in all. %016llx keeps leading
  // zeros, so the hash has a constant width.
  char end[32];
  std::snprintf(end, sizeof end, "END %016llx\n", static_cast<unsigned long long>(hash));
  return body + end;
}

TEST_F(Registry, HandWrittenHiveFileIsRead) {
  // Spelling the format out here catches a change that reader and writer make together, which a
  // round trip would miss. V lines belong to the K line above them, and the empty K is the root.
  // In strings, \x and two hex digits stand for one byte. Each multi_sz item ends in its own zero,
  // so a\x00b\x00 is the list a, b. The C++ literals double the backslashes of the file.
  test::write_file(hive_file("current_user"),
                   sealed("BROSK-REGISTRY 1\n"
                          "K \"\"\n"
                          "K \"Software\"\n"
                          "V \"Name\" sz \"line\\x0aquote\\\" backslash\\\\\"\n"
                          "V \"n\" dword 4294967295\n"
                          "V \"b\" binary \"00ff7f\"\n"
                          "V \"e\" expand_sz \"%PATH%\"\n"
                          "V \"m\" multi_sz \"a\\x00b\\x00\"\n"
                          "V \"be\" dword_be 7\n"));
  auto key = RegKey::open(RegHive::CurrentUser, "software");
  ASSERT_TRUE(key) << key.error().message();
  EXPECT_EQ(key->value("name"), RegValue::string("line\nquote\" backslash\\"));
  EXPECT_EQ(key->value("N"), RegValue::dword(0xFFFFFFFFu));
  // Binary data is two hex digits per byte, so 00ff7f is three bytes.
  EXPECT_EQ(key->value("B"), RegValue::binary({0x00, 0xFF, 0x7F}));
  EXPECT_EQ(key->value("E"), RegValue::expand_string("%PATH%"));
  EXPECT_EQ(key->value("M"), RegValue::multi_string({"a", "b"}));
  EXPECT_EQ(key->value("BE"), RegValue::dword_big_endian(7));
}

TEST_F(Registry, DamagedHiveIsReportedAndLeftAlone) {
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
  ASSERT_TRUE(key.set_value("Language", RegValue::string("uk")));
  // Taken while the hive is still good, as the base from which the damaged copies are cut.
  const std::vector<std::uint8_t> good = test::read_file(hive_file("current_user"));
  const std::string good_text(good.begin(), good.end());

  auto flipped = good_text;
  // The first uk in the text is the stored value, so the file stays well formed with vk and only
  // the checksum can give it away.
  flipped[good_text.find("uk")] = 'v';
  struct Case {
    const char* what;
    std::string file;
    IoErrorKind kind;
  };
  // The early rows damage the raw file. From the other magic row on, the bodies carry a matching
  // checksum, so the parser itself must reject them. 4294967296 is one more than a dword holds,
  // A\B has no line for its parent A, and A and a clash because names ignore case. A higher format
  // number gives Unsupported, which keeps a newer file apart from a damaged one.
  const std::vector<Case> cases = {
      {"empty file", "", IoErrorKind::InvalidData},
      {"one changed byte", flipped, IoErrorKind::InvalidData},
      {"cut at a line end", good_text.substr(0, good_text.rfind("END")), IoErrorKind::InvalidData},
      {"cut inside the END line", good_text.substr(0, good_text.size() - 3), IoErrorKind::InvalidData},
      {"trailing bytes", good_text + "K \"x\"\n", IoErrorKind::InvalidData},
      {"garbage", "\x7f" "ELF\x02\x01\x01 not a hive at all\n", IoErrorKind::InvalidData},
      {"other magic", sealed("REGEDIT4\nK \"\"\n"), IoErrorKind::InvalidData},
      {"no root key", sealed("BROSK-REGISTRY 1\nK \"Software\"\n"), IoErrorKind::InvalidData},
      {"key before its parent", sealed("BROSK-REGISTRY 1\nK \"\"\nK \"A\\\\B\"\n"), IoErrorKind::InvalidData},
      {"key twice", sealed("BROSK-REGISTRY 1\nK \"\"\nK \"A\"\nK \"a\"\n"), IoErrorKind::InvalidData},
      {"value twice", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" dword 1\nV \"V\" dword 2\n"),
       IoErrorKind::InvalidData},
      {"number too large", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" dword 4294967296\n"), IoErrorKind::InvalidData},
      {"signed number", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" dword -1\n"), IoErrorKind::InvalidData},
      {"odd hex", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" binary \"abc\"\n"), IoErrorKind::InvalidData},
      {"unknown type", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" qword 1\n"), IoErrorKind::InvalidData},
      {"unknown escape", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" sz \"\\n\"\n"), IoErrorKind::InvalidData},
      {"unterminated string", sealed("BROSK-REGISTRY 1\nK \"\"\nV \"v\" sz \"abc\n"), IoErrorKind::InvalidData},
      {"newer format", sealed("BROSK-REGISTRY 2\nK \"\"\n"), IoErrorKind::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(hive_file("current_user"), c.file);
    auto read = RegKey::open(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().message();
    // The message must name the file, so that a user can find it.
    EXPECT_NE(read.error().message().find(hive_file("current_user").string()), std::string::npos);
    // This handle was opened before the damage, and it must notice it too because it reads the
    // file again.
    EXPECT_EQ(key.value("Language").error().kind(), c.kind);
    // Changes must fail in the same way. Starting a fresh hive instead would destroy whatever
    // could still be recovered from the old one.
    EXPECT_EQ(key.set_value("Theme", RegValue::string("dark")).error().kind(), c.kind);
    EXPECT_EQ(RegKey::create(RegHive::CurrentUser, "Software\\New").error().kind(), c.kind);
    EXPECT_EQ(RegKey::delete_tree(RegHive::CurrentUser, "Software").error().kind(), c.kind);
    // Compared byte for byte after all the attempts, so a refused write has not touched the file.
    const std::vector<std::uint8_t> after = test::read_file(hive_file("current_user"));
    EXPECT_EQ(std::string(after.begin(), after.end()), c.file);
  }
}

TEST_F(Registry, RewriteLeavesNoTemporaryFileAndNeverFollowsAPlantedOne) {
  const std::filesystem::path folder = root_ / "registry";
  std::filesystem::create_directories(folder);
  test::write_file(root_ / "outside", "keep me");
  // The link sits at the temporary name used for rewriting. If a rewrite opened it and followed
  // it, the hive text would land in the outside file.
  std::filesystem::create_symlink(root_ / "outside", folder / "current_user.tmp");

  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK");
  ASSERT_TRUE(key.set_value("v", RegValue::dword(7)));
  const std::vector<std::uint8_t> outside = test::read_file(root_ / "outside");
  EXPECT_EQ(std::string(outside.begin(), outside.end()), "keep me");
  // symlink_status looks at the link itself. A plain exists() follows it and would miss a link
  // whose target is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / "current_user.tmp")));
  EXPECT_EQ(key.value("v"), RegValue::dword(7));
}

constexpr int writes_per_writer = 60;

// Sets values "<prefix>0" … in one key, each by its own read-modify-write of the hive.
bool write_many(const std::string& prefix) {
  // Reports failure through the result instead of an assertion, because it runs in forked children
  // and in threads, where the caller turns it into an exit code or a counter.
  for (int i = 0; i < writes_per_writer; ++i) {
    // The first round of the first writer makes the key, and later rounds open the existing one. A
    // lost update would show when one writer saves a hive it read before the other's latest save.
    auto key = RegKey::create(RegHive::CurrentUser, "Software\\BROSK\\Race");
    if (!key || !key->set_value(prefix + std::to_string(i), RegValue::string(prefix + " wrote " + std::to_string(i))))
      return false;
  }
  return true;
}

void expect_all_written(const std::vector<std::string>& prefixes) {
  auto key = RegKey::open(RegHive::CurrentUser, "Software\\BROSK\\Race");
  ASSERT_TRUE(key);
  auto values = key->values();
  ASSERT_TRUE(values);
  // Two writers must leave 120 values and four must leave 240. The loop then checks each value, so
  // a right count with wrong data does not pass.
  EXPECT_EQ(values->size(), prefixes.size() * writes_per_writer);
  for (const std::string& prefix : prefixes)
    for (int i = 0; i < writes_per_writer; ++i)
      EXPECT_EQ(key->value(prefix + std::to_string(i)), RegValue::string(prefix + " wrote " + std::to_string(i)));
}

TEST_F(Registry, TwoProcessesWritingOneKeyLoseNothing) {
  std::vector<pid_t> children;
  for (const char* prefix : {"a", "b"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child without running destructors. A normal return would go on through the
    // test and let the child remove the temporary folder that the parent still uses.
    if (pid == 0) _exit(write_many(prefix) ? 0 : 1);
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so WIFEXITED is checked before WEXITSTATUS is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  expect_all_written({"a", "b"});
}

TEST_F(Registry, ThreadsWritingOneKeyLoseNothing) {
  const std::vector<std::string> prefixes = {"t0", "t1", "t2", "t3"};
  std::vector<std::jthread> threads;
  std::atomic<int> failures{0};
  // The prefix is captured by value, so each thread owns its copy. The counter is shared by
  // reference and is atomic because several threads may raise it at once.
  for (const std::string& prefix : prefixes)
    threads.emplace_back([&failures, prefix] {
      if (!write_many(prefix)) ++failures;
    });
  // Destroying a jthread joins it, so the writers are done before the counter and the hive are
  // read.
  threads.clear();
  EXPECT_EQ(failures.load(), 0);
  expect_all_written(prefixes);
}

// Readers take no lock: they must still see a whole hive, an older or a newer one, at every moment.
TEST_F(Registry, AReaderInAnotherProcessAlwaysSeesAWholeHive) {
  constexpr std::uint32_t last = 150;
  const RegKey key = make_key(RegHive::CurrentUser, "Software\\BROSK\\Live");
  // Set before the fork, since the reader treats a missing count as a failure.
  ASSERT_TRUE(key.set_value("count", RegValue::dword(0)));
  // Padding makes every rewrite long enough that a reader could catch one half written.
  ASSERT_TRUE(key.set_value("padding", RegValue::binary(std::vector<std::uint8_t>(64 * 1024, 0x5A))));
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    std::uint32_t seen = 0;
    while (seen < last) {
      auto value = key.value("count");
      // Repeated and skipped numbers are fine, as both processes run at their own pace. An error,
      // another type or a smaller number means that the reader met a broken hive or went back to
      // an older one.
      if (!value || value->type != RegType::Dword || value->number < seen) _exit(1);
      seen = value->number;
    }
    _exit(0);
  }
  bool written = true;
  // Counts up to the number the reader waits for, and stops at the first failed write.
  for (std::uint32_t i = 1; i <= last && written; ++i) written = key.set_value("count", RegValue::dword(i)).has_value();
  EXPECT_TRUE(written);
  // The reader leaves its loop only at 150 or on a bad read. If writing stopped early it could run
  // forever and block the waitpid below, so it is killed.
  if (!written) ::kill(reader, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw a damaged or older hive";
}

TEST(RegistryFolder, ComesFromTheRootThenTheConfigFolderThenHome) {
  // All three variables are set at first, then taken out of play one by one, so each step shows
  // which one comes next.
  ScopedEnv env;
  env.set("BROSK_ROOT", "/tmp/brosk-root");
  env.set("XDG_CONFIG_HOME", "/tmp/config");
  env.set("HOME", "/tmp/home");
  EXPECT_EQ(registry_folder(), std::filesystem::path("/tmp/brosk-root/registry"));
  // An empty root counts as not set. The brosk folder appears only from here on, as a given root
  // gets registry directly below it.
  env.set("BROSK_ROOT", "");
  EXPECT_EQ(registry_folder(), std::filesystem::path("/tmp/config/brosk/registry"));
  // The XDG standard has relative paths ignored, so the result falls through to .config in the
  // home folder, just as if the variable were absent.
  env.set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(registry_folder(), std::filesystem::path("/tmp/home/.config/brosk/registry"));
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(registry_folder(), std::filesystem::path("/tmp/home/.config/brosk/registry"));
}

}  // namespace
}  // namespace brosk
