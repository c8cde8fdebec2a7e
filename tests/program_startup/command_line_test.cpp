/*
 * Runs whole command lines against fakes that stand in for the windows, message boxes, files and
 * system integration, then checks the exit code and what the fakes recorded. Launch modes land in
 * windows, integration calls in integration_fake.calls, and reads, removals, window attempts and
 * boxes in events, in the order they happen. A command ends in one of three ways: a window, a
 * message, or an option whose result is told by the exit code alone. The fakes must be set up
 * before the run, and each run gets its own, since the records add up.
 */
#include <gtest/gtest.h>

#include "bin/brosk/startup/command_line.hpp"
#include "fake_services.hpp"
#include "locales/language.hpp"

namespace brosk {
namespace {

using test::FakeServices;
using Paths = std::vector<std::filesystem::path>;

// Spelled out here instead of being taken from the program, so a change of wording has to be made
// in both places. Messages about an unknown action carry it after a blank line.
const std::string usage =
    "BROSK — ZIP archiver with Kalyna encryption.\n\nRun it from the file manager's context menu (right-click → "
    "BROSK) or without parameters to install.";

// Puts the program's path in as argument 0, so the cases list only what a user types. Tests in
// which argument 0 itself matters call run_command_line directly. The arguments are taken by
// value, so the insertion does not reach the caller's table.
int run(FakeServices& services, std::vector<std::string> args) {
  args.insert(args.begin(), "/opt/brosk/brosk");
  return run_command_line(args, services);
}

struct WindowCase {
  std::vector<std::string> args;
  LaunchMode mode;
};

TEST(CommandLine, WordsThatOpenTheWindowGiveTheirLaunchMode) {
  // Without a quiet flag --install and --uninstall only open the home window, and "setup" opens it
  // even with /S. Trailing slashes are dropped from paths, so "/c//" becomes "/c", but "/" is
  // kept, as nothing would be left of it.
  const WindowCase cases[] = {
      {{}, HomeLaunch{false}},
      {{"setup"}, HomeLaunch{false}},
      {{"setup", "/S"}, HomeLaunch{false}},
      {{"--install"}, HomeLaunch{false}},
      {{"--uninstall"}, HomeLaunch{true}},
      {{"add", "a", "b"}, AddLaunch{Paths{"a", "b"}}},
      {{"pack", "a"}, JobLaunch{PackRequest{Paths{"a"}, false}}},
      {{"pack-enc", "a"}, JobLaunch{PackRequest{Paths{"a"}, true}}},
      {{"unpack", "x.zip", "y.7z"}, JobLaunch{UnpackRequest{Paths{"x.zip", "y.7z"}}}},
      // The quiet flag and --machine are plain paths after a verb; duplicates and order are kept.
      {{"pack", "a", "/S", "--machine", "a"}, JobLaunch{PackRequest{Paths{"a", "/S", "--machine", "a"}, false}}},
      {{"unpack", " spaced name ", ""}, JobLaunch{UnpackRequest{Paths{" spaced name ", ""}}}},
      // A folder as a shell completes it is named by its own name; the root stays the root.
      {{"add", "a.txt", "b/", "/c//", "/"}, AddLaunch{Paths{"a.txt", "b", "/c", "/"}}},
  };
  for (const WindowCase& c : cases) {
    FakeServices services;
    EXPECT_EQ(run(services, c.args), 0) << ::testing::PrintToString(c.args);
    // An ASSERT, since the next line reads element 0, which does not exist if no window was
    // opened.
    ASSERT_EQ(services.windows.size(), 1u) << ::testing::PrintToString(c.args);
    EXPECT_EQ(services.windows[0], c.mode) << ::testing::PrintToString(c.args);
    // The one event shows that the first painter was enough: no second attempt and no message.
    EXPECT_EQ(services.events, std::vector<std::string>{"window OpenGL"});
    EXPECT_TRUE(services.integration_fake.calls.empty());
  }
}

TEST(CommandLine, PackAndPackEncDifferOnlyInTheEncryptFlag) {
  FakeServices plain, encrypted;
  run(plain, {"pack", "a", "b"});
  run(encrypted, {"pack-enc", "a", "b"});
  auto a = std::get<PackRequest>(std::get<JobLaunch>(plain.windows.at(0)).request);
  auto b = std::get<PackRequest>(std::get<JobLaunch>(encrypted.windows.at(0)).request);
  EXPECT_FALSE(a.encrypt);
  EXPECT_TRUE(b.encrypt);
  // With the one expected difference levelled, comparing the whole requests catches a difference
  // in anything else they compare.
  b.encrypt = false;
  EXPECT_EQ(a, b);
  // A form request starts without encryption and with the Kalyna method, whatever the form showed.
  EXPECT_EQ(FormPackRequest{}.options.method, EncryptionMethod::Kalyna);
  EXPECT_FALSE(FormPackRequest{}.encrypt);
}

// The message is written without the "box: " mark that the fake puts before it in events; the test
// adds it.
struct MessageCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(CommandLine, MessagesAreShownAndEndWithCodeZero) {
  // Whether a path is left decides the text. Without one, a known verb and an unknown word both
  // give the plain usage; with one, the unknown word is named first. Words are matched by exact
  // case, so "Pack" is unknown although "pack" is a verb.
  const MessageCase cases[] = {
      {{"unpack"}, usage},
      {{"frob"}, usage},
      {{"--INSTALL"}, usage},
      {{"frob", "a"}, "Unknown action «frob».\n\n" + usage},
      {{"Pack", "a"}, "Unknown action «Pack».\n\n" + usage},
      {{"--Install", "a"}, "Unknown action «--Install».\n\n" + usage},
      {{"unpack", "--list"}, "a file path is expected after --list"},
      {{"unpack", "a", "--list"}, "a file path is expected after --list"},
      {{"unpack", "--list", "/tmp/missing"}, "file list: No such file or directory (os error 2)"},
      // An attached value is no option: "--list=x" is a path, and "add" gets it.
      {{"frob", "--list=x"}, "Unknown action «frob».\n\n" + usage},
      // Bytes that are not UTF-8 show as U+FFFD in the message.
      {{"fr\xffob", "a"}, "Unknown action «fr\uFFFDob».\n\n" + usage},
  };
  for (const MessageCase& c : cases) {
    FakeServices services;
    EXPECT_EQ(run(services, c.args), 0) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(services.windows.empty());
    ASSERT_FALSE(services.events.empty());
    // Only the last event is compared, because a list file that is missing logs its read before
    // the box.
    EXPECT_EQ(services.events.back(), "box: " + c.message) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, QuietFlagAnywhereSuppressesMessagesWithCodeOne) {
  // The flag counts even where it also serves as something else: in the third case "--quiet" is
  // both the operand of --list and the quiet flag. Without it these commands would show a box and
  // return 0.
  const std::vector<std::string> cases[] = {
      {"/S", "--install"},  // argument 1 /S is no option: --install becomes a path of an unknown action
      {"frob", "a", "--quiet"},
      {"unpack", "--list", "--quiet"},  // the operand is "--quiet", a missing list file
      {"frob", "/S"},
  };
  for (const auto& args : cases) {
    FakeServices services;
    EXPECT_EQ(run(services, args), 1) << ::testing::PrintToString(args);
    EXPECT_TRUE(services.windows.empty());
    // Looks for boxes instead of expecting no events at all, since the attempt to read the list
    // file named "--quiet" may be logged.
    for (const std::string& event : services.events) EXPECT_FALSE(event.starts_with("box")) << event;
    EXPECT_TRUE(services.integration_fake.calls.empty());
  }
}

TEST(CommandLine, QuietFlagInArgumentZeroCounts) {
  FakeServices services;
  // No program path is put in front here: "/S" is argument 0 and "frob" is the action. The search
  // for the quiet flag therefore has to cover the whole list, while the action is still taken from
  // argument 1.
  const std::vector<std::string> args = {"/S", "frob", "a"};
  EXPECT_EQ(run_command_line(args, services), 1);
  EXPECT_TRUE(services.events.empty());
}

// The quiet flag turns the two words that otherwise open the home window into direct calls. An
// extra argument such as "x" between the word and the flag changes nothing, and a failure gives
// code 1 with neither a window nor a box.
TEST(CommandLine, SilentInstallAndUninstallReportOnlyThroughTheExitCode) {
  struct Case {
    std::vector<std::string> args;
    bool succeed;
    std::string call;
    int code;
  };
  const Case cases[] = {
      {{"--install", "/S"}, true, "install", 0},
      {{"--install", "x", "--quiet"}, false, "install", 1},
      {{"--uninstall", "--quiet"}, true, "uninstall", 0},
      {{"--uninstall", "/S"}, false, "uninstall", 1},
  };
  for (const Case& c : cases) {
    FakeServices services;
    // Sets the result that the fake integration reports, which the exit code must pass on.
    services.integration_fake.succeed = c.succeed;
    EXPECT_EQ(run(services, c.args), c.code) << ::testing::PrintToString(c.args);
    EXPECT_EQ(services.integration_fake.calls, std::vector<std::string>{c.call});
    EXPECT_TRUE(services.events.empty());
  }
}

TEST(CommandLine, ListFilesAddTheirLinesInPlace) {
  FakeServices services;
  // CR LF endings are removed and the empty and blank lines dropped, which leaves "first" and
  // "second".
  services.files["/run/l1"] = "first\r\n\r\n  \r\nsecond\r\n";
  // The middle line holds only a tab and U+3000, so it counts as blank. The last line has no LF,
  // so its CR stays in the path.
  services.files["/run/l2"] = " lead and trail \n\t\u3000\nlast\r";
  EXPECT_EQ(run(services, {"unpack", "a", "--list", "/run/l1", "b", "--list", "/run/l2", "c"}), 0);
  ASSERT_EQ(services.windows.size(), 1u);
  // Lines take the place of their --list pair: a, then the first file's two, then b, then the
  // second file's two, then c.
  EXPECT_EQ(std::get<UnpackRequest>(std::get<JobLaunch>(services.windows[0]).request).archives,
            (Paths{"a", "first", "second", "b", " lead and trail ", "last\r", "c"}));
}

TEST(CommandLine, ListFileLineRules) {
  struct Case {
    const char* name;
    std::string text;
    Paths paths;
  };
  // A line ends at LF, and a single CR right before it belongs to the ending, so "a\r\r\n" gives
  // "a\r". White space decides only whether a line is blank; it is never trimmed from a path. The
  // byte-order mark literal is split before "a" because the hex escape would otherwise take that
  // letter as one more digit.
  const Case cases[] = {
      {"CR LF and blanks", "a\r\n\r\n  \r\nb\r\n", {"a", "b"}},
      {"LF only, no final LF", "a\nb", {"a", "b"}},
      {"final CR without LF stays", "a\nb\r", {"a", "b\r"}},
      {"a lone CR inside a line stays", "a\rb\n", {"a\rb"}},
      {"two CRs before LF: one is the ending", "a\r\r\n", {"a\r"}},
      {"byte-order mark is part of the first path", "\xEF\xBB\xBF" "a\nb", {"\xEF\xBB\xBF" "a", "b"}},
      {"blanks around a path stay", "  a b  \n", {"  a b  "}},
      {"Unicode white space lines are skipped", "\u00A0\u2003\n\u2028\nx", {"x"}},
      {"empty", "", {}},
      {"only line feeds", "\n\n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_file_paths(c.text), c.paths) << c.name;
}

TEST(CommandLine, HandOverListFilesAreDeletedRightAfterReading) {
  FakeServices services;
  services.files["/run/user/brosk-list-1-2.txt"] = "x";
  // The path contains "--list" but is not marked as handed over, so it must outlive the run.
  services.files["/home/me/--list-target"] = "y";
  // Names the files that the fake treats as handed over to the program. Of the two lists read
  // here, this is the one that may be removed.
  services.hand_over = {"/run/user/brosk-list-1-2.txt"};
  EXPECT_EQ(run(services, {"unpack", "--list", "/run/user/brosk-list-1-2.txt", "--list", "/home/me/--list-target"}), 0);
  // The removal comes straight after its own read, before the next list is opened and before the
  // window, so the file is already gone while the window is open.
  EXPECT_EQ(services.events,
            (std::vector<std::string>{"read /run/user/brosk-list-1-2.txt", "remove /run/user/brosk-list-1-2.txt",
                                      "read /home/me/--list-target", "window OpenGL"}));
  EXPECT_TRUE(services.files.count("/home/me/--list-target"));
}

// The glob case: `brosk unpack *` in a folder holding files "--list" and "photo.jpg" passes the operand
// photo.jpg as a list file; it is read, but never deleted.
TEST(CommandLine, FileFollowingALiteralListIsNotDeleted) {
  FakeServices services;
  // These bytes are not UTF-8, so the read succeeds and the decoding fails.
  services.files["photo.jpg"] = std::string("\xFF\xD8\xFF", 3);
  EXPECT_EQ(run(services, {"unpack", "--list", "photo.jpg", "z.zip"}), 0);
  EXPECT_TRUE(services.files.count("photo.jpg"));
  // Two events leave room for the read and the box only: no removal, and no window for z.zip,
  // although that path is a usable one.
  ASSERT_EQ(services.events.size(), 2u);
  EXPECT_EQ(services.events[1], "box: file list: the file is not valid UTF-8 text");
}

TEST(CommandLine, ProcessingStopsAtTheFirstMessage) {
  FakeServices services;
  services.files["/run/a"] = "p";
  services.files["/run/c"] = "q";
  // Both lists are marked as handed over, so /run/c survives only because the run stops before
  // reaching it.
  services.hand_over = {"/run/a", "/run/c"};
  EXPECT_EQ(run(services, {"pack", "--list", "/run/a", "--list", "/run/missing", "--list", "/run/c"}), 0);
  // The first list was already removed when the second failed. Its path is lost with the run, as
  // no window opens.
  EXPECT_EQ(services.events, (std::vector<std::string>{"read /run/a", "remove /run/a", "read /run/missing",
                                                       "box: file list: No such file or directory (os error 2)"}));
  EXPECT_TRUE(services.files.count("/run/c"));  // never read, never deleted
}

// Arguments are expanded before the action is judged. The list gives the path "p", so a path is
// present and the message names the action instead of showing the usage alone.
TEST(CommandLine, UnknownActionReadsAndDeletesItsListFilesFirst) {
  FakeServices services;
  services.files["/run/l"] = "p";
  services.hand_over = {"/run/l"};
  EXPECT_EQ(run(services, {"frob", "--list", "/run/l"}), 0);
  EXPECT_EQ(services.events, (std::vector<std::string>{"read /run/l", "remove /run/l",
                                                       "box: Unknown action «frob».\n\n" + usage}));
}

TEST(CommandLine, InvalidListFileIsLeftInPlace) {
  FakeServices services;
  // C3 opens a two-byte sequence and 28 cannot continue it. The good first line does not help: the
  // text is rejected as a whole.
  services.files["/run/bad"] = "ok\n\xC3\x28";
  // Even a file marked as handed over is removed only once its text has proved valid, so the
  // events show a read without a removal.
  services.hand_over = {"/run/bad"};
  EXPECT_EQ(run(services, {"unpack", "--list", "/run/bad"}), 0);
  EXPECT_EQ(services.events,
            (std::vector<std::string>{"read /run/bad", "box: file list: the file is not valid UTF-8 text"}));
}

// The first "--list" is the option and the second its operand, taken as a file name without a look
// at its form. The file holds "p", which becomes the only path.
TEST(CommandLine, ListOperandIsTakenWhateverItLooksLike) {
  FakeServices services;
  services.files["--list"] = "p";
  EXPECT_EQ(run(services, {"unpack", "--list", "--list"}), 0);
  EXPECT_EQ(services.events.front(), "read --list");
  EXPECT_EQ(std::get<UnpackRequest>(std::get<JobLaunch>(services.windows.at(0)).request).archives, Paths{"p"});
}

// Once the blank lines are dropped no path remains, and the command ends like a bare verb, with
// the usage alone.
TEST(CommandLine, ListFileOfBlankLinesLeavesNoPathAndShowsTheUsage) {
  FakeServices services;
  services.files["/run/l"] = "\n  \n";
  EXPECT_EQ(run(services, {"add", "--list", "/run/l"}), 0);
  EXPECT_EQ(services.events.back(), "box: " + usage);
}

// setup changes the fake before the run. calls is the full list of integration calls in order, so
// an extra, missing or swapped call fails the case.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(test::FakeIntegration&)> setup;
  std::vector<std::string> calls;
  int code;
};

TEST(CommandLine, OptionsCallIntegrationAndEndWithItsResult) {
  using I = test::FakeIntegration;
  // Each option is a chain of checks that may end early, and the calls show where. For
  // --trust-cert, a certificate trusted everywhere ends it after one call, and missing package
  // files after two, both with 0; only the request that follows can give 1. For --register-shell a
  // missing library is a failure and gives 1.
  const OptionCase cases[] = {
      {"register shell", {"--register-shell"}, [](I&) {},
       {"find_shell_dll /opt/brosk", "register_shell user /opt/brosk/brosk /opt/brosk/libbrosk_shell.so"}, 0},
      {"register shell for the machine", {"--register-shell", "x", "--machine"}, [](I&) {},
       {"find_shell_dll /opt/brosk", "register_shell machine /opt/brosk/brosk /opt/brosk/libbrosk_shell.so"}, 0},
      {"register shell fails", {"--register-shell"}, [](I& i) { i.succeed = false; },
       {"find_shell_dll /opt/brosk", "register_shell user /opt/brosk/brosk /opt/brosk/libbrosk_shell.so"}, 1},
      {"no shell library", {"--register-shell"}, [](I& i) { i.shell_dll_present = false; },
       {"find_shell_dll /opt/brosk"}, 1},
      {"unregister shell", {"--unregister-shell", "--machine"}, [](I&) {}, {"unregister_shell machine"}, 0},
      {"unregister shell fails", {"--unregister-shell"}, [](I& i) { i.succeed = false; }, {"unregister_shell user"}, 1},
      {"unregister sparse", {"--unregister-sparse", "--machine"}, [](I&) {}, {"unregister_sparse"}, 0},
      {"untrust", {"--untrust-cert", "AB12"}, [](I&) {}, {"request_untrust AB12"}, 0},
      {"untrust without thumbprint", {"--untrust-cert"}, [](I& i) { i.succeed = false; }, {"request_untrust "}, 1},
      {"trust now", {"--trust-cert-now", "/x/c.cer"}, [](I&) {}, {"trust_now /x/c.cer"}, 0},
      {"untrust now", {"--untrust-cert-now", "AB12", "/S"}, [](I& i) { i.succeed = false; }, {"untrust_now AB12"}, 1},
      {"trust already everywhere", {"--trust-cert", "AB12"}, [](I& i) { i.trusted_everywhere = true; },
       {"is_trusted AB12"}, 0},
      {"trust without package files", {"--trust-cert", "AB12"}, [](I& i) { i.package_files_present = false; },
       {"is_trusted AB12", "find_sparse_package_files /opt/brosk"}, 0},
      {"trust requests the elevated copy", {"--trust-cert", "AB12"}, [](I& i) { i.succeed = false; },
       {"is_trusted AB12", "find_sparse_package_files /opt/brosk", "request_trust /opt/brosk/brosk-signing.cer AB12"}, 1},
      {"sparse on the older system removes a registered package", {"--register-sparse"},
       [](I& i) {
         // Both are set so that the removal is reached while the integration is told to fail: the
         // code is still 0.
         i.package_registered = true;
         i.succeed = false;
       },
       {"find_sparse_package_files /opt/brosk", "is_windows11", "query_sparse", "unregister_sparse"}, 0},
      {"sparse on the older system, nothing registered", {"--register-sparse"}, [](I&) {},
       {"find_sparse_package_files /opt/brosk", "is_windows11", "query_sparse"}, 0},
      {"sparse with the menu switched off", {"--register-sparse"},
       [](I& i) {
         // On the newer system the switched-off menu ends the chain before registration, and that
         // counts as success.
         i.windows11 = true;
         i.menu_disabled = true;
       },
       {"find_sparse_package_files /opt/brosk", "is_windows11", "is_windows11_menu_disabled"}, 0},
      {"sparse without package files", {"--register-sparse"},
       [](I& i) {
         // The package files are looked up first, but their absence ends the chain only after both
         // system checks, still with 0.
         i.windows11 = true;
         i.package_files_present = false;
       },
       {"find_sparse_package_files /opt/brosk", "is_windows11", "is_windows11_menu_disabled"}, 0},
      {"sparse registers", {"--register-sparse"},
       [](I& i) {
         // Nothing stands in the way here, so registration is reached, and its failure becomes
         // exit code 1.
         i.windows11 = true;
         i.succeed = false;
       },
       {"find_sparse_package_files /opt/brosk", "is_windows11", "is_windows11_menu_disabled",
        "register_sparse /opt/brosk/BROSK.msix /opt/brosk"},
       1},
  };
  for (const OptionCase& c : cases) {
    FakeServices services;
    c.setup(services.integration_fake);
    EXPECT_EQ(run(services, c.args), c.code) << c.name;
    EXPECT_EQ(services.integration_fake.calls, c.calls) << c.name;
    EXPECT_TRUE(services.events.empty()) << c.name;  // no window, no box
  }
}

TEST(CommandLine, MachineFlagInArgumentZeroCountsForShellOptions) {
  FakeServices services;
  // As with the quiet flag, --machine is found in argument 0 too, while the option is read from
  // argument 1. The call must therefore say "machine", not "user".
  const std::vector<std::string> args = {"--machine", "--unregister-shell"};
  EXPECT_EQ(run_command_line(args, services), 0);
  EXPECT_EQ(services.integration_fake.calls, std::vector<std::string>{"unregister_shell machine"});
}

TEST(CommandLine, UnknownOwnPathIsTheOneOptionMessage) {
  FakeServices services;
  // Registering the shell needs the program's own path, so a failure to learn it leaves nothing to
  // call. Unlike the silent failures of the other options, it is shown in a box and ends with 0.
  services.own_path = io_fail(IoError::from_os(IoErrorKind::NotFound, 2, "No such file or directory"));
  EXPECT_EQ(run(services, {"--register-shell"}), 0);
  EXPECT_EQ(services.events, std::vector<std::string>{"box: No such file or directory (os error 2)"});
  FakeServices quiet;
  // The same error is used again, so the two runs differ only in /S, which drops the box and turns
  // the code into 1.
  quiet.own_path = services.own_path;
  EXPECT_EQ(run(quiet, {"--register-shell", "/S"}), 1);
  EXPECT_TRUE(quiet.events.empty());
}

TEST(CommandLine, SecondPainterGetsTheSameLaunchMode) {
  FakeServices services;
  // Holds one failure for the first attempt. The second attempt has no result set and succeeds.
  services.window_results = {std::unexpected(std::string("no GL 3"))};
  EXPECT_EQ(run(services, {"add", "a"}), 0);
  EXPECT_EQ(services.events, (std::vector<std::string>{"window OpenGL", "window SDL"}));
  ASSERT_EQ(services.windows.size(), 2u);
  // The mode must still be whole after the failed attempt. If the first window had emptied it, the
  // second would open without the path "a".
  EXPECT_EQ(services.windows[0], services.windows[1]);
}

TEST(CommandLine, BothPaintersFailingIsShownEvenWhenQuiet) {
  for (const bool quiet : {false, true}) {
    FakeServices services;
    // One failure for each painter, in the order they are tried; the final message repeats both
    // reasons in that order.
    services.window_results = {std::unexpected(std::string("no GL 3")), std::unexpected(std::string("no video"))};
    std::vector<std::string> args = {"unpack", "a"};
    if (quiet) args.push_back("/S");
    // An exception to the quiet rule: the code stays 0 with /S, where other messages are dropped
    // and give 1.
    EXPECT_EQ(run(services, args), 0);
    EXPECT_EQ(services.events.back(), "box: Could not open the window.\n\nOpenGL: no GL 3\nSDL2: no video");
  }
}

TEST(CommandLine, MessagesFollowTheInterfaceLanguage) {
  // The language is shared state outside the fakes, so both runs have to take place before it is
  // cleared again.
  set_current_language(UiLanguage::Uk);
  FakeServices services;
  run(services, {"frob", "a"});
  FakeServices list;
  run(list, {"unpack", "--list"});
  // Cleared before the checks, so that Ukrainian does not carry over into other tests. The
  // recorded messages are finished strings and do not change with it.
  clear_language_cache();
  EXPECT_EQ(services.events.back(),
            "box: Невідома дія «frob».\n\nBROSK — ZIP-архіватор із шифруванням «Калина».\n\nЗапускайте з контекстного "
            "меню файлового менеджера (ПКМ → BROSK) або без параметрів — для встановлення.");
  EXPECT_EQ(list.events.back(), "box: після --list очікується шлях до файлу");
}

// The "file list: " prefix sets this apart from a failure to learn the program's own path, which
// shows the same system text and code without a prefix.
TEST(CommandLine, ListFileErrorNamesTheList) {
  EXPECT_EQ(list_file_error(IoError::from_os(IoErrorKind::PermissionDenied, 13, "Permission denied")),
            "file list: Permission denied (os error 13)");
}

}  // namespace
}  // namespace brosk
