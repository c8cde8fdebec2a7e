#include "integration/per_user_install.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "integration/busy_files.hpp"
#include "integration/carried_library.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/msi_install.hpp"
#include "integration/registry_ops.hpp"
#include "integration/shell_registration.hpp"
#include "integration/uninstall_entry.hpp"
#include "locales/language.hpp"
#include "locales/preferences.hpp"
#include "platform/process.hpp"
#include "platform/program_files.hpp"


namespace brosk {
namespace {

using test::IntegrationTest;

// A file held open, so that its inode cannot be reused while a test asks whether a name still leads to it.
class Held {
 public:
  explicit Held(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Held() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Device and inode together identify a file, so an equal file written anew under the same name
  // gives false. A missing name gives false as well.
  bool is_at(const std::filesystem::path& path) const {
    struct stat mine {}, there {};
    return ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino;
  }
  // Reads through the open descriptor, so it shows the original file even after its name leads
  // elsewhere or is gone. At most 4096 bytes are returned, and a failed read gives "".
  std::string content() const {
    std::string text(4096, '\0');
    const ssize_t n = ::pread(fd_, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
  }

 private:
  int fd_;
};

// A program started for the length of a test: a copy of the installed program running from its folder.
class Running {
 public:
  explicit Running(const std::filesystem::path& program) {
    // The program is a copy of sleep, so the argument keeps it alive for 30 seconds, longer than a
    // test needs it. If the start fails, child_ stays empty and alive() is what the test checks.
    if (auto started = start_process({program.string(), "30"})) child_ = std::move(*started);
    // Until the program runs its own file (not the loader's view of it any more).
    for (int i = 0; i < 200 && child_.running(); ++i) {
      std::error_code error;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(child_.pid()) + "/exe", error) == program) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  // Signal 0 delivers nothing and only asks whether the process exists.
  bool alive() const { return child_.running() && ::kill(child_.pid(), 0) == 0; }
  // The kernel keeps this link up to date: it follows the file when it is renamed and gets "
  // (deleted)" appended once the file is unlinked. The tests use that to see where the running
  // file went.
  std::filesystem::path exe() const { return std::filesystem::read_symlink("/proc/" + std::to_string(child_.pid()) + "/exe"); }

 private:
  ChildProcess child_;  // killed and waited for when the test ends
};

// A file mapped into this process, as the file manager maps a library it has loaded.
class Mapped {
 public:
  explicit Mapped(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_ = std::filesystem::file_size(path);
    // The mapping is private and read-only, so the test itself cannot change the file through it.
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  }
  ~Mapped() {
    ::munmap(data_, size_);
    ::close(fd_);
  }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  // Copies from the mapping and not from the path. Had an installer rewritten the file in place,
  // the new bytes could show up here, so unchanged bytes speak for a file that was moved or
  // unlinked.
  std::string bytes() const { return std::string(static_cast<const char*>(data_), size_); }

 private:
  int fd_;
  std::size_t size_;
  void* data_;
};

class PerUserInstall : public IntegrationTest {
 protected:
  PerUserInstall() {
    env_.set("LOCALAPPDATA", (root_ / "Local App Data").string());
    installed_dir_ = root_ / "Local App Data" / "Programs" / "BROSK";
    // The downloaded program: a real program, so that a copy of it can run from the installation folder.
    downloaded_ = root_ / "Downloads" / "brosk";
    // copy_file does not create missing folders.
    std::filesystem::create_directories(downloaded_.parent_path());
    std::filesystem::copy_file("/bin/sleep", downloaded_);
    set_own_program_path_for_testing(downloaded_);
  }
  std::filesystem::path installed_program() const { return installed_dir_ / "brosk"; }
  std::filesystem::path installed_library() const { return installed_dir_ / "libbrosk_shell.so"; }
  // Lies below the XDG_CACHE_HOME that the fixture sets; files in use are moved here.
  std::filesystem::path temp_folder() const { return root_ / "cache" / "brosk" / "tmp"; }
  // A missing folder gives an empty list, the same as an empty one. The names are sorted so that
  // they can be compared and picked by index.
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes the values by which an MSI copy is recognised. Elevation is switched on for the writes,
  // since one of the hives is the machine's, and off again so that the code under test runs as a
  // normal user. The function returns void because the ASSERT macros require it.
  void set_msi(RegHive hive, const std::filesystem::path& folder) {
    set_registry_elevated(true);
    auto key = RegKey::create(hive, "Software\\BROSK");
    ASSERT_TRUE(key);
    ASSERT_TRUE(set_reg_string(*key, "ProductCode", "{11111111-2222-3333-4444-555555555555}"));
    ASSERT_TRUE(set_reg_string(*key, "InstallDir", folder.string()));
    ASSERT_TRUE(set_reg_string(*key, "Version", "1.8.0"));
    set_registry_elevated(std::nullopt);
  }

  std::filesystem::path installed_dir_;
  std::filesystem::path downloaded_;
};

TEST_F(PerUserInstall, TheFolderComesFromLocalAppDataOnlyWhenItIsAbsolute) {
  struct Case {
    std::optional<std::string> local;
    std::filesystem::path folder;
  };
  // An empty, relative or unset variable falls back to the data folder, and there "BROSK" is added
  // without "Programs".
  const Case cases[] = {
      {"/home/u/Local App Data", "/home/u/Local App Data/Programs/BROSK"},
      {"", data_home_ / "BROSK"},
      {"relative/folder", data_home_ / "BROSK"},
      {std::nullopt, data_home_ / "BROSK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local.value_or("(unset)"));
    env_.set("LOCALAPPDATA", c.local);
    EXPECT_EQ(install_dir(), c.folder);
  }
}

TEST_F(PerUserInstall, AFreshInstallCopiesBothFilesAndRegistersThem) {
  auto installed = install_per_user();
  ASSERT_TRUE(installed) << display_install_error(installed.error());
  EXPECT_EQ(*installed, installed_program());
  EXPECT_EQ(test::read_file(installed_program()), test::read_file(downloaded_));
  // The copy has to be runnable, and equal bytes alone would not show that.
  EXPECT_NE(std::filesystem::status(installed_program()).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  EXPECT_EQ(test::read_file(installed_library()), test::read_file(BROSK_BUILT_SHELL_LIBRARY))
      << "the carried library is the built one, byte for byte";

  const std::string program = installed_program().string();
  // Both sizes are added before dividing, so only one rounding takes place.
  const auto kib = (std::filesystem::file_size(installed_program()) + std::filesystem::file_size(installed_library())) / 1024;
  // The dump is compared whole, so a missing value, an extra one or another order fails. The
  // program path is quoted in UninstallString because it holds blanks, as "Local App Data" does
  // here.
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(uninstall_key)),
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\BROSK\n"
            "  DisplayName = sz \"BROSK\"\n"
            "  DisplayVersion = sz \"1.9.0\"\n"
            "  Publisher = sz \"Tarvel\"\n"
            "  Contact = sz \"Tarvel, brosk@tarvel.example\"\n"
            "  URLInfoAbout = sz \"https://tarvel.example/brosk\"\n"
            "  HelpLink = sz \"mailto:brosk@tarvel.example\"\n"
            "  DisplayIcon = sz \"" + program + ",0\"\n"
            "  InstallLocation = sz \"" + installed_dir_.string() + "\"\n"
            "  UninstallString = sz \"\"" + program + "\" --uninstall\"\n"
            "  NoModify = dword 1\n"
            "  NoRepair = dword 1\n"
            "  EstimatedSize = dword " + std::to_string(kib) + "\n");
  // The extension must be registered from the installed library, not from a place beside the
  // downloaded program.
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser,
                            "Software\\Classes\\CLSID\\" + std::string(shell_extension_clsid) + "\\InprocServer32", ""),
            installed_library().string());
  EXPECT_NE(text_of(data_home_ / "applications" / "brosk.desktop").find("Exec=\"" + program + "\" unpack %F"), std::string::npos);
}

TEST_F(PerUserInstall, TheSizeOfTheEntryIsBothFilesInWholeKibibytes) {
  const auto program = root_ / "sizes" / "brosk";
  const auto library = root_ / "sizes" / "libbrosk_shell.so";
  test::write_file(program, "");
  test::write_file(library, "");
  // Growing an empty file sets its size without writing 20 MB of data.
  std::filesystem::resize_file(program, 20'000'000);
  std::filesystem::resize_file(library, 322'560);
  ASSERT_TRUE(write_uninstall_entry(program, library));
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, std::string(uninstall_key), "DisplayVersion"), "1.9.0");
  auto key = RegKey::open(RegHive::CurrentUser, uninstall_key);
  ASSERT_TRUE(key);
  // 20,000,000 plus 322,560 bytes is 20,322,560, which divided by 1024 is 19,846.25. The fraction
  // is dropped; rounding up would give 19,847.
  EXPECT_EQ(key->value("EstimatedSize"), RegValue::dword(19'846));
}

TEST_F(PerUserInstall, ReinstallingFromTheInstalledCopyTouchesNoFile) {
  ASSERT_TRUE(install_per_user());
  // Opened before the second install, so is_at compares with the files of the first one.
  const Held program(installed_program());
  const Held library(installed_library());
  // The installer now runs from its own target, so source and destination of the program are the
  // same file.
  set_own_program_path_for_testing(installed_program());
  const Mapped loaded(installed_library());  // the file manager has it loaded
  ASSERT_TRUE(install_per_user());
  EXPECT_TRUE(program.is_at(installed_program()));
  EXPECT_TRUE(library.is_at(installed_library()));
  // No ".old" name may appear, as unchanged files need not be moved aside.
  EXPECT_EQ(names_in(installed_dir_), (std::vector<std::string>{"brosk", "libbrosk_shell.so"}));
}

TEST_F(PerUserInstall, AChangedFileInUseIsMovedAsideAndWrittenAnew) {
  ASSERT_TRUE(install_per_user());
  // Must start before the files are changed: the process then runs from the very file that the
  // second install has to replace.
  const Running running(installed_program());
  ASSERT_TRUE(running.alive());
  // An older library is loaded by the file manager.
  test::write_file(installed_library(), "the old library");
  const Mapped loaded(installed_library());

  // A newer program.
  std::filesystem::remove(downloaded_);
  // copy_file refuses an existing target, which is why the earlier download is removed first.
  std::filesystem::copy_file("/bin/true", downloaded_);
  ASSERT_TRUE(install_per_user());
  EXPECT_EQ(test::read_file(installed_program()), test::read_file("/bin/true"));
  EXPECT_EQ(test::read_file(installed_library()), test::read_file(BROSK_BUILT_SHELL_LIBRARY));

  // Both old files live on under their ".old" names in the temporary folder, untouched.
  const auto moved = names_in(temp_folder());
  // The sorted list puts the program before the library, since "brosk." comes before "libbrosk".
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(moved[0].starts_with("brosk.") && moved[0].ends_with(".old")) << moved[0];
  EXPECT_TRUE(moved[1].starts_with("libbrosk_shell.so.") && moved[1].ends_with(".old")) << moved[1];
  EXPECT_TRUE(running.alive());
  // The process still runs from the same file under its new name, which shows a rename and not a
  // copy followed by a delete.
  EXPECT_EQ(running.exe(), temp_folder() / moved[0]);
  EXPECT_EQ(test::read_file(temp_folder() / moved[0]), test::read_file("/bin/sleep"));
  EXPECT_EQ(loaded.bytes(), "the old library");
  EXPECT_EQ(names_in(installed_dir_), (std::vector<std::string>{"brosk", "libbrosk_shell.so"}));
}

TEST_F(PerUserInstall, WithoutATemporaryFolderTheOldFileStaysBesideItselfUntilTheNextRun) {
  ASSERT_TRUE(install_per_user());
  test::write_file(installed_library(), "the old library");
  const Mapped loaded(installed_library());
  // With a regular file at this name the temporary folder cannot be created, which leaves the
  // installer only the installation folder for the old library.
  test::write_file(root_ / "cache", "a file where the cache folder should be");
  ASSERT_TRUE(install_per_user());
  auto names = names_in(installed_dir_);
  ASSERT_EQ(names.size(), 3u);
  // The moved library sorts last because its name is the library's name with more after it.
  EXPECT_TRUE(names[2].starts_with("libbrosk_shell.so.") && names[2].ends_with(".old")) << names[2];
  EXPECT_EQ(text_of(installed_dir_ / names[2]), "the old library");
  // Nothing has changed by now, so this run writes no file and only clears the ".old" file away.
  // On Linux that works although the library is still mapped.
  ASSERT_TRUE(install_per_user());
  EXPECT_EQ(names_in(installed_dir_), (std::vector<std::string>{"brosk", "libbrosk_shell.so"}));
}

TEST_F(PerUserInstall, AnMsiCopyIsDetectedAndNeverOverwritten) {
  const std::filesystem::path msi_dir = root_ / "Program Files" / "BROSK";
  test::write_file(msi_dir / "brosk", "msi program");
  test::write_file(msi_dir / "libbrosk_shell.so", "msi library");
  // The machine's key is not removed before the second pass, so both exist by then. Expecting
  // per_machine to be false there also pins that the user's entry goes before the machine's.
  for (const RegHive hive : {RegHive::LocalMachine, RegHive::CurrentUser}) {
    SCOPED_TRACE(hive == RegHive::LocalMachine ? "machine" : "user");
    set_msi(hive, msi_dir);
    const MsiInstallInfo info = detect_msi_install();
    EXPECT_EQ(info.product_code, "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(info.per_machine, hive == RegHive::LocalMachine);
    EXPECT_EQ(info.exe, msi_dir / "brosk");
    EXPECT_EQ(info.shell_dll, msi_dir / "libbrosk_shell.so");
    EXPECT_EQ(info.version, "1.8.0");

    set_current_language(UiLanguage::En);
    auto refused = install_per_user();
    ASSERT_FALSE(refused);
    EXPECT_EQ(display_install_error(refused.error()),
              "BROSK is already installed by the MSI installer — update it with a newer MSI");
    // The refusal comes before any write: not even the folder is made.
    EXPECT_FALSE(std::filesystem::exists(installed_dir_)) << "nothing changed";
  }
}

// The library path is empty before any install. Afterwards it comes from the per-user
// registration, which has neither a product code nor machine scope.
TEST_F(PerUserInstall, WithoutAnMsiCopyTheRegisteredPerUserCopyIsDetected) {
  EXPECT_EQ(detect_msi_install().shell_dll, std::nullopt);
  ASSERT_TRUE(install_per_user());
  const MsiInstallInfo info = detect_msi_install();
  EXPECT_EQ(info.shell_dll, installed_library());
  EXPECT_EQ(info.exe, installed_program());
  EXPECT_EQ(info.version, "1.9.0");
  EXPECT_EQ(info.product_code, std::nullopt);
  EXPECT_FALSE(info.per_machine);
}

TEST_F(PerUserInstall, UninstallingRemovesEverythingTheInstallWroteButThePreferences) {
  // Written before the install, so the test can show that uninstalling leaves the user's own
  // settings alone.
  ASSERT_TRUE(write_pref_string("Language", "uk"));
  const std::string data_before = dump_tree(data_home_);
  ASSERT_TRUE(install_per_user());
  ASSERT_TRUE(uninstall_per_user());
  EXPECT_FALSE(std::filesystem::exists(installed_dir_));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(uninstall_key)), "");
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, "Software\\Classes\\CLSID\\" + std::string(shell_extension_clsid)), "");
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, "Software\\Classes\\BROSK.Encrypted"), "");
  EXPECT_EQ(read_pref_string("Language"), "uk");
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "applications" / "brosk.desktop"));
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "nautilus" / "scripts" / "BROSK"));
  // A second uninstall finds neither keys nor files and still counts as success, so it can be
  // repeated freely.
  EXPECT_TRUE(uninstall_per_user()) << "nothing left to uninstall";
}

TEST_F(PerUserInstall, UninstallingWhileRunningFromTheFolderLeavesNothingAndTheCopyRunsOn) {
  ASSERT_TRUE(install_per_user());
  // The uninstaller is then the installed copy itself, as when it is started from the uninstall
  // entry.
  set_own_program_path_for_testing(installed_program());
  const Running running(installed_program());
  const Mapped loaded(installed_library());
  ASSERT_TRUE(uninstall_per_user());
  EXPECT_FALSE(std::filesystem::exists(installed_dir_)) << "the folder is left empty and removed";
  EXPECT_EQ(names_in(temp_folder()), std::vector<std::string>{}) << "nothing moved aside to stay behind";
  EXPECT_TRUE(running.alive());
  // The suffix shows that the file was unlinked in place and not moved to the temporary folder.
  EXPECT_EQ(running.exe().string(), installed_program().string() + " (deleted)");
  // Building the string reads the whole mapping, so the data of the unlinked library must still be
  // there.
  EXPECT_EQ(loaded.bytes().size(), carried_shell_library().size());
}

TEST_F(PerUserInstall, UninstallingACopyRegisteredFromElsewhereDeletesNoFile) {
  const std::filesystem::path portable = root_ / "portable";
  test::write_file(portable / "brosk", "portable program");
  test::write_file(portable / "libbrosk_shell.so", "portable library");
  ASSERT_TRUE(register_shell_integration(false, portable / "brosk", portable / "libbrosk_shell.so"));
  // A file that no install wrote, so the folder may be neither emptied nor removed.
  test::write_file(installed_dir_ / "unrelated", "x");
  ASSERT_TRUE(uninstall_per_user());
  // The registration goes although it points at another folder; the files it names stay, because
  // only the installation folder is ours to clean.
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, "Software\\Classes\\CLSID\\" + std::string(shell_extension_clsid)), "");
  EXPECT_EQ(names_in(portable), (std::vector<std::string>{"brosk", "libbrosk_shell.so"}));
  EXPECT_EQ(names_in(installed_dir_), std::vector<std::string>{"unrelated"});
}

// The files come from a normal install, and the registry then claims the same folder for an MSI
// copy. The uninstall has to stop before its first change, so files and class keys are both still
// there.
TEST_F(PerUserInstall, UninstallingRefusesAnMsiCopyInTheInstallationFolder) {
  ASSERT_TRUE(install_per_user());
  set_msi(RegHive::CurrentUser, installed_dir_);
  auto refused = uninstall_per_user();
  ASSERT_FALSE(refused);
  EXPECT_EQ(display_install_error(refused.error()),
            "BROSK is already installed by the MSI installer — update it with a newer MSI");
  EXPECT_EQ(names_in(installed_dir_), (std::vector<std::string>{"brosk", "libbrosk_shell.so"}));
  EXPECT_NE(dump_keys(RegHive::CurrentUser, "Software\\Classes\\BROSK.Encrypted"), "");
}

TEST_F(PerUserInstall, AFolderThatCannotBeMadeIsAnIoFailure) {
  // A regular file in the middle of the path makes creating the folder fail, and the error must
  // carry the I/O cause.
  test::write_file(root_ / "Local App Data", "a file");
  auto failed = install_per_user();
  ASSERT_FALSE(failed);
  ASSERT_NE(failed.error().io_error(), nullptr);
}

TEST_F(PerUserInstall, TheMsiUninstallerGetsTheProductCodeAsOneArgument) {
  // No msiexec exists yet in the emulated system folder. That must be reported as not found, not
  // answered by a search elsewhere.
  auto missing = run_msi_uninstall("{X}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);

  const std::filesystem::path msiexec = root_ / "system" / "msiexec";
  write_recording_program(msiexec);
  write_recording_program(root_ / "path" / "msiexec");
  env_.set("PATH", (root_ / "path").string() + ":/usr/bin:/bin");
  // Blanks, quotes and characters with a meaning to a shell must arrive as one unchanged line, so
  // no shell may come between.
  const std::string code = "{1111} & del /q \"x\" $(id)";
  ASSERT_TRUE(run_msi_uninstall(code));
  // The uninstaller is started without waiting for it, so its record is polled for up to two
  // seconds.
  for (int i = 0; i < 200 && recorded_arguments(msiexec).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(recorded_arguments(msiexec), "/x\n" + code + "\n");
  EXPECT_EQ(recorded_arguments(root_ / "path" / "msiexec"), "");
}

TEST(BusyFiles, OnlyOldLeftoversAreRemoved) {
  test::TempDir dir;
  // The name must end in ".old", in lower case: ".old" alone counts, "b.OLD" and "c.old.txt" do
  // not, and a folder stays whatever its name.
  for (const char* name : {"a.old", ".old", "b.OLD", "c.old.txt", "brosk", "x.1234.old"}) test::write_file(dir / name, "x");
  std::filesystem::create_directory(dir / "folder.old");
  remove_old_files(dir.path());
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.OLD", "brosk", "c.old.txt", "folder.old"}));
  // A missing folder is simply nothing to clean.
  remove_old_files(dir / "missing");
}

TEST(BusyFiles, AnEqualFileIsLeftAloneAndAnyOtherIsReplacedNotRewritten) {
  test::TempDir dir;
  const auto path = dir / "file";
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(write_file_if_changed(path, bytes));
  {
    // Keeps the first file's inode in use, so a replacement cannot receive the same number and
    // pass for the old file.
    const Held first(path);
    ASSERT_TRUE(write_file_if_changed(path, bytes));
    EXPECT_TRUE(first.is_at(path)) << "an equal file stays as it is";
    ASSERT_TRUE(write_file_if_changed(path, std::vector<std::uint8_t>{4}, 0755));
    EXPECT_FALSE(first.is_at(path)) << "a new file, never the old one rewritten";
    // The old file still holds all its bytes, as a program that has it open or mapped would need.
    EXPECT_EQ(first.content(), "\x01\x02\x03");
    EXPECT_EQ(test::read_file(path), std::vector<std::uint8_t>{4});
  }
  // A link planted at the name is replaced, never followed.
  test::write_file(dir / "target", "keep");
  // create_symlink fails when the name is taken.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(dir / "target", path);
  ASSERT_TRUE(write_file_if_changed(path, bytes));
  // The name is now a regular file, and the target's text below shows that the write did not go
  // through the link.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(test::read_file(dir / "target"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  // Having nothing to move counts as success, so callers need not check for the file first.
  EXPECT_TRUE(move_busy_file_aside(dir / "nothing here"));
}

TEST(CarriedLibrary, IsTheBuiltLibraryByteForByte) {
  const auto carried = carried_shell_library();
  const auto built = test::read_file(BROSK_BUILT_SHELL_LIBRARY);
  // Equal sizes are required first, because this form of std::equal reads as many bytes from built
  // as carried has.
  ASSERT_EQ(carried.size(), built.size());
  EXPECT_TRUE(std::equal(carried.begin(), carried.end(), built.begin()));
}

}  // namespace
}  // namespace brosk
