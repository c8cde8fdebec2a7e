/*
 * Runs the built program as a separate process, one option at a time, and compares its exit code
 * with what it leaves in the registry, the file system, the package record and the certutil log.
 * The fixture puts the program beside its library, so options find their neighbours as they would
 * in an installed folder. Between runs a test changes the surroundings, such as elevation, build
 * number or certificate stores, so steps depend on the ones before them.
 */
#include <gtest/gtest.h>

#include "integration/certificate_trust.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/registry_ops.hpp"
#include "integration/shell_registration.hpp"
#include "integration/sparse_package.hpp"
#include "integration/test_certificates.hpp"
#include "integration/uninstall_entry.hpp"
#include "locales/preferences.hpp"

namespace brosk {
namespace {

using test::IntegrationTest;

// Works on copies, so a test can delete the library or add a package beside the program without
// touching the build output.
class ProgramOptions : public IntegrationTest {
 protected:
  ProgramOptions() {
    // The program and its library side by side, as a portable copy or a download would be.
    std::filesystem::copy_file(BROSK_PROGRAM, program_, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(BROSK_BUILT_SHELL_LIBRARY, library_, std::filesystem::copy_options::overwrite_existing);
    // The program finds certutil here through a link to a fake one. Its calls are read back from
    // certutil.log in the same folder.
    std::filesystem::create_symlink(BROSK_FAKE_CERTUTIL, root_ / "system" / "certutil");
    // The spaces in this folder name carry over into the install path, so the uninstall command
    // must quote it.
    env_.set("LOCALAPPDATA", (root_ / "Local App Data").string());
  }
  // Puts the program's path in front of the arguments and returns the exit code. It also demands
  // empty output, so every run in these tests checks that options print nothing.
  static int run(const std::filesystem::path& program, std::vector<std::string> args) {
    args.insert(args.begin(), program.string());
    const auto ran = test::run_tool(args);
    EXPECT_EQ(ran.output, "") << "an option shows nothing";
    return ran.exit_code;
  }
  int run(std::vector<std::string> args) const { return run(program_, std::move(args)); }
  // Gives the library path registered for the current user. A missing value reads as an empty
  // string, which is how the tests recognise that nothing is registered.
  static std::string registered_library() {
    return read_reg_string(RegRoot::CurrentUser,
                           "Software\\Classes\\CLSID\\" + std::string(shell_extension_clsid) + "\\InprocServer32", "")
        .value_or("");
  }
  // A key of the machine's registry, with one value when given.
  static void set_machine(const std::string& key, const std::optional<std::pair<std::string, RegValue>>& value) {
    // Writing to the machine's hive needs elevation, so it is forced on around the write. The
    // nullopt at the end drops the override again.
    set_registry_elevated(true);
    auto made = RegKey::create(RegHive::LocalMachine, key);
    // ASSERT macros return from the enclosing function, so this helper has to return void.
    ASSERT_TRUE(made);
    if (value) {
      ASSERT_TRUE(made->set_value(value->first, value->second));
    }
    set_registry_elevated(std::nullopt);
  }
  // A store holds a certificate when a key named by its thumbprint exists there, so the key needs
  // no value.
  static void hold_certificate(const std::string& store, const std::string& thumbprint) {
    set_machine("SOFTWARE\\Microsoft\\SystemCertificates\\" + store + "\\Certificates\\" + thumbprint, std::nullopt);
  }
  std::string certutil_log() const { return text_of(root_ / "system" / "certutil.log"); }
};

TEST_F(ProgramOptions, RegisterShellRegistersTheLibraryBesideTheProgram) {
  EXPECT_EQ(run({"--register-shell"}), 0);
  EXPECT_EQ(registered_library(), library_.string());
  EXPECT_TRUE(std::filesystem::exists(data_home_ / "applications" / "brosk.desktop"));
  EXPECT_EQ(run({"--unregister-shell"}), 0);
  EXPECT_EQ(registered_library(), "");
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "applications" / "brosk.desktop"));

  EXPECT_EQ(run({"--register-shell", "--machine"}), 1) << "the machine's classes need elevation";
  EXPECT_EQ(dump_keys(RegHive::LocalMachine, "Software\\Classes"), "");
  // The program started by run inherits this variable, so the machine-wide registration refused
  // above now succeeds.
  env_.set("BROSK_ELEVATED", "1");
  EXPECT_EQ(run({"--register-shell", "/S", "--machine"}), 0);
  EXPECT_NE(dump_keys(RegHive::LocalMachine, "Software\\Classes\\BROSK.Encrypted"), "");
  // The user's registration was removed earlier. A path here would mean the machine-wide run had
  // also written to the user's classes.
  EXPECT_EQ(registered_library(), "") << "not the user's";
  EXPECT_EQ(run({"--unregister-shell", "--machine"}), 0);
  EXPECT_EQ(dump_keys(RegHive::LocalMachine, "Software\\Classes\\BROSK.Encrypted"), "");

  std::filesystem::remove(library_);
  // Registering for the user worked at the start of this test, so the missing library is what
  // makes the difference here.
  EXPECT_EQ(run({"--register-shell"}), 1) << "no library beside the program";
}

TEST_F(ProgramOptions, InstallingAsANewUserAndUninstallingLeavesNothing) {
  // Written before the install so that the end of the test can show that uninstalling keeps the
  // user's preferences.
  ASSERT_TRUE(write_pref_string("Theme", "dark"));
  const std::string data_before = dump_tree(data_home_);
  // From the build folder, as it was built.
  EXPECT_EQ(run(BROSK_PROGRAM, {"--install", "/S"}), 0);
  const std::filesystem::path installed = root_ / "Local App Data" / "Programs" / "BROSK";
  EXPECT_EQ(test::read_file(installed / "brosk"), test::read_file(BROSK_PROGRAM));
  EXPECT_EQ(test::read_file(installed / "libbrosk_shell.so"), test::read_file(BROSK_BUILT_SHELL_LIBRARY));
  // The registration must name the installed library, not the one in the build folder the
  // installer ran from.
  EXPECT_EQ(registered_library(), (installed / "libbrosk_shell.so").string());
  EXPECT_EQ(read_reg_string(RegRoot::CurrentUser, std::string(uninstall_key), "UninstallString"),
            "\"" + (installed / "brosk").string() + "\" --uninstall");

  // The installed copy runs, installs over itself and uninstalls itself.
  EXPECT_EQ(run(installed / "brosk", {"--install", "--quiet"}), 0);
  // The running program lies in the folder it has to remove. The checks below look at the state
  // after its process has ended.
  EXPECT_EQ(run(installed / "brosk", {"--uninstall", "/S"}), 0);
  EXPECT_FALSE(std::filesystem::exists(installed));
  EXPECT_EQ(dump_keys(RegHive::CurrentUser, std::string(uninstall_key)), "");
  EXPECT_EQ(registered_library(), "");
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "applications" / "brosk.desktop"));
  EXPECT_FALSE(std::filesystem::exists(data_home_ / "nautilus" / "scripts" / "BROSK"));
  EXPECT_EQ(read_pref_string("Theme"), "dark");
  std::error_code error;
  // A missing folder passes too: is_empty then sets error instead of throwing, and the left side
  // is evaluated first, so error is already set when it is tested.
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "cache" / "brosk" / "tmp", error) || error) << "nothing moved aside";

  // An MSI copy is refused.
  set_machine("Software\\BROSK", std::pair{std::string("ProductCode"), RegValue::string("{1}")});
  EXPECT_EQ(run(BROSK_PROGRAM, {"--install", "/S"}), 1);
  // The uninstall above removed this folder, so finding it again would mean the refused install
  // had copied files before it stopped.
  EXPECT_FALSE(std::filesystem::exists(installed));
}

TEST_F(ProgramOptions, TheMenuPackageFollowsTheSystemAndTheUsersChoice) {
  const auto signer = test::make_test_certificate("BROSK signing");
  // The package is a short text here. Its SignerThumbprint line ties it to the certificate whose
  // presence in ROOT decides between refusal and registration.
  test::write_file(app_dir_ / "BROSK.msix", "Name=Tarvel.BROSK\nVersion=1.9.0.0\nArchitecture=x64\nPublisherId=test\n"
                                            "SignerThumbprint=" + signer.thumbprint + "\n");
  // The program reads the build number from the machine's registry at each start, so a change
  // counts from the next run: 22631 is treated as Windows 11, 19045 is not.
  const auto set_build = [&](const char* build) {
    set_machine("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", std::pair{std::string("CurrentBuildNumber"), RegValue::string(build)});
  };
  set_build("22631");
  EXPECT_EQ(run({"--register-sparse"}), 1) << "refused: the signer is not trusted";
  EXPECT_FALSE(query_sparse_package());

  hold_certificate("ROOT", signer.thumbprint);
  set_windows11_menu_disabled(true);
  // Returns 0 although nothing gets registered: following the user's choice is a success, unlike
  // the untrusted signer above, which gives 1.
  EXPECT_EQ(run({"--register-sparse"}), 0);
  EXPECT_FALSE(query_sparse_package()) << "the user switched the menu off";
  set_windows11_menu_disabled(false);
  EXPECT_EQ(run({"--register-sparse"}), 0);
  EXPECT_TRUE(query_sparse_package());

  set_build("19045");
  EXPECT_EQ(run({"--register-sparse"}), 0);
  EXPECT_FALSE(query_sparse_package()) << "not Windows 11: a registered package is removed";

  // Going back to 22631 registers the package again, so the first unregister has something to
  // remove. The second finds none and still returns 0.
  set_build("22631");
  EXPECT_EQ(run({"--register-sparse"}), 0);
  EXPECT_EQ(run({"--unregister-sparse"}), 0);
  EXPECT_FALSE(query_sparse_package());
  EXPECT_EQ(run({"--unregister-sparse"}), 0);
}

TEST_F(ProgramOptions, CertificateOptionsGoThroughTheProgramsElevatedCopy) {
  const auto signer = test::make_test_certificate("BROSK signing");
  test::write_file(app_dir_ / "BROSK.msix", "package");
  test::write_file(app_dir_ / "brosk-signing.cer", signer.der);

  // This build names no signing thumbprint, so no certificate file is ever trusted.
  EXPECT_EQ(run({"--trust-cert", signer.thumbprint}), 1);
  EXPECT_EQ(run({"--trust-cert-now", (app_dir_ / "brosk-signing.cer").string()}), 1);
  // An empty log shows that both refusals came before certutil was started.
  EXPECT_EQ(certutil_log(), "");

  for (const char* store : {"ROOT", "TrustedPublisher", "TrustedPeople"}) hold_certificate(store, signer.thumbprint);
  EXPECT_EQ(run({"--trust-cert", signer.thumbprint}), 0) << "trusted already: nothing to do";
  EXPECT_EQ(certutil_log(), "");

  // Untrusting starts the program elevated with --untrust-cert-now, which runs certutil per store.
  EXPECT_EQ(run({"--untrust-cert", signer.thumbprint}), 0);
  // The log has one line per call with the arguments joined by bars, so this checks the order of
  // the stores as well as their names.
  EXPECT_EQ(certutil_log(), "-delstore|Root|" + signer.thumbprint + "\n-delstore|TrustedPublisher|" + signer.thumbprint +
                                "\n-delstore|TrustedPeople|" + signer.thumbprint + "\n");
  EXPECT_FALSE(is_certificate_trusted("ROOT", signer.thumbprint));
  EXPECT_EQ(run({"--untrust-cert", signer.thumbprint}), 0) << "held by none: no elevated copy";

  test::write_file(root_ / "elevation-prompt", "decline");
  // The certificate goes back into a store first. With none holding it, the run would return 0
  // without asking for elevation, as just seen, and the declined prompt would go untested.
  hold_certificate("ROOT", signer.thumbprint);
  EXPECT_EQ(run({"--untrust-cert", signer.thumbprint}), 1);
  EXPECT_TRUE(is_certificate_trusted("ROOT", signer.thumbprint));

  std::filesystem::remove(app_dir_ / "BROSK.msix");
  // No store was given this thumbprint, so the 0 comes from the missing package and not from trust
  // already in place.
  EXPECT_EQ(run({"--trust-cert", "0123456789ABCDEF0123456789ABCDEF01234567"}), 0) << "no package beside the program";
}

}  // namespace
}  // namespace brosk
