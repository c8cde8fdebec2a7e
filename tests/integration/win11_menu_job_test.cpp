#include "integration/win11_menu_job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "integration/certificate_file.hpp"
#include "integration/certificate_trust.hpp"
#include "integration/fake_package_manager.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/sparse_package.hpp"
#include "integration/test_certificates.hpp"
#include "locales/language.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

using test::IntegrationTest;

constexpr auto untrusted = static_cast<std::int32_t>(0x800B0109);

class Win11MenuJob : public IntegrationTest {
 protected:
  Win11MenuJob() {
    signer_ = test::make_test_certificate("BROSK signing");
    set_signing_thumbprint_for_testing(signer_.thumbprint);
    env_.set("BROSK_TEST_SIGNING_THUMBPRINT", signer_.thumbprint);
    test::write_file(app_dir_ / "BROSK.msix", "Name=Tarvel.BROSK\nVersion=1.9.0.0\nArchitecture=x64\nPublisherId=test\n"
                                              "SignerThumbprint=" + signer_.thumbprint + "\n");
    test::write_file(app_dir_ / "brosk-signing.cer", signer_.der);
  }

  // Runs one job to its end on this thread and returns its outcome, counting its redraw requests.
  Win11MenuOutcome run_job(bool enable) {
    auto [sender, receiver] = make_channel<Win11MenuOutcome>(0);
    win11_menu_job({std::move(sender), [this] { ++redraws_; }, enable});
    auto outcome = receiver.try_receive();
    EXPECT_TRUE(outcome) << "exactly one outcome";
    EXPECT_FALSE(receiver.try_receive());
    return outcome.value_or(std::unexpected(std::string("no outcome")));
  }
  void set_menu_off() { set_windows11_menu_disabled(true); }
  std::string elevated_copy_ran() const { return recorded_arguments(program_); }

  test::TestCertificate signer_;
  int redraws_ = 0;
};

TEST_F(Win11MenuJob, ScenariosOfTheSwitch) {
  const auto trust_call = "--trust-cert-now\n" + (app_dir_ / "brosk-signing.cer").string() + "\n";
  struct Case {
    const char* what;
    bool enable;
    std::function<void(test::FakePackages&)> arrange;
    std::string outcome;       // "" for success
    std::string elevated;      // what the elevated copy got, "" when it never ran
    int adds;                  // registrations tried
    bool menu_off_after;       // Windows11Menu 0 afterwards; before, it is 0 for switching on, absent for off
  };
  const auto refuse = [](test::FakePackages& f) { f.add_answers.push_back(DeploymentResult{untrusted, "untrusted"}); };
  const Case cases[] = {
      {"switched on", true, [](test::FakePackages&) {}, "", "", 1, false},
      {"refused, trusted, registered", true, refuse, "", trust_call, 2, false},
      {"refused and the user declines", true,
       [&](test::FakePackages& f) {
         refuse(f);
         test::write_file(root_ / "elevation-prompt", "decline");
       },
       "cancelled", "", 1, true},
      {"trusted but the second registration fails", true,
       [&](test::FakePackages& f) {
         refuse(f);
         f.add_answers.push_back(DeploymentResult{static_cast<std::int32_t>(0x80073CF3), "Update conflict.\r\nmore"});
       },
       "Update conflict. (0x80073CF3)", trust_call, 2, true},
      {"the elevated copy fails", true,
       [&](test::FakePackages& f) {
         refuse(f);
         test::write_file(app_dir_ / "exit-code", "1");
       },
       "certificate trust was not changed (1)", trust_call, 1, true},
      {"refused, no certificate file", true,
       [&](test::FakePackages& f) {
         refuse(f);
         std::filesystem::remove(app_dir_ / "brosk-signing.cer");
       },
       "the package signing certificate is not trusted on this computer", "", 1, true},
      {"refused, a planted certificate", true,
       [&](test::FakePackages& f) {
         refuse(f);
         test::write_file(app_dir_ / "brosk-signing.cer", test::make_test_certificate("BROSK signing").der);
       },
       "the package signing certificate is not trusted on this computer", "", 1, true},
      {"no package file", true, [&](test::FakePackages&) { std::filesystem::remove(app_dir_ / "BROSK.msix"); },
       "not found: BROSK.msix", "", 0, true},
      {"switched off with nothing registered", false, [](test::FakePackages&) {}, "", "", 0, true},
      {"switched off", false, [](test::FakePackages& f) { f.packages.emplace_back(PackageIdentity{"Tarvel.BROSK", "p"}); },
       "", "", 0, true},
      {"switching off fails", false,
       [](test::FakePackages& f) {
         f.packages.emplace_back(PackageIdentity{"Tarvel.BROSK", "p"});
         f.remove_answers["p"] = std::unexpected(PackageCallError{0x80070005, ""});
       },
       "Access is denied. (0x80070005)", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fake = test::install_fake_package_manager();
    set_own_program_path_for_testing(program_);
    set_windows11_menu_disabled(c.enable);
    c.arrange(*fake);
    redraws_ = 0;
    const auto outcome = run_job(c.enable);
    EXPECT_EQ(outcome ? "" : outcome.error(), c.outcome);
    EXPECT_EQ(redraws_, 1);
    EXPECT_EQ(elevated_copy_ran(), c.elevated);
    EXPECT_EQ(std::count_if(fake->calls.begin(), fake->calls.end(), [](const std::string& call) { return call.starts_with("add "); }), c.adds);
    EXPECT_EQ(is_windows11_menu_disabled(), c.menu_off_after);

    // Put the folder back for the next case.
    std::filesystem::remove(app_dir_ / "args");
    std::filesystem::remove(app_dir_ / "exit-code");
    std::filesystem::remove(root_ / "elevation-prompt");
    test::write_file(app_dir_ / "BROSK.msix", "package");
    test::write_file(app_dir_ / "brosk-signing.cer", signer_.der);
  }
}

TEST_F(Win11MenuJob, TheMissingPackageIsNamedInTheUsersLanguage) {
  test::install_fake_package_manager();
  set_own_program_path_for_testing(program_);
  std::filesystem::remove(app_dir_ / "BROSK.msix");
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(run_job(true), std::unexpected(std::string("не знайдено BROSK.msix")));
}

TEST_F(Win11MenuJob, AnOutcomeNobodyWaitsForIsDroppedButTheChoiceIsStored) {
  test::install_fake_package_manager();
  set_own_program_path_for_testing(program_);
  auto [sender, receiver] = make_channel<Win11MenuOutcome>(0);
  receiver.close();  // the window has closed
  win11_menu_job({std::move(sender), {}, false});
  EXPECT_TRUE(is_windows11_menu_disabled());
}

TEST_F(Win11MenuJob, TheSwitchOwnsItsThreadAndEndsWithOneOutcome) {
  test::install_fake_package_manager();
  set_own_program_path_for_testing(program_);
  std::atomic<int> redraws = 0;
  auto running = Win11MenuSwitch::start(false, [&] { ++redraws; });
  ASSERT_TRUE(running);
  EXPECT_FALSE((*running)->enables());
  std::optional<Win11MenuOutcome> outcome;
  for (int i = 0; i < 500 && !outcome; ++i) {
    outcome = (*running)->poll();
    if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
  EXPECT_EQ((*running)->poll(), std::nullopt) << "only once";
  running->reset();  // joins
  EXPECT_EQ(redraws.load(), 1);
}

TEST_F(Win11MenuJob, AJobThatEndsWithoutAnOutcomeIsAFailureNotAWaitForever) {
  std::atomic<int> redraws = 0;
  const std::function<void(Win11MenuJobStart)> bodies[] = {
      [](Win11MenuJobStart) { throw std::runtime_error("broken"); },
      [](Win11MenuJobStart start) { start.outcome.close(); },
  };
  for (const auto& body : bodies) {
    redraws = 0;
    auto running = Win11MenuSwitch::start(true, [&] { ++redraws; }, body);
    ASSERT_TRUE(running);
    std::optional<Win11MenuOutcome> outcome;
    for (int i = 0; i < 500 && !outcome; ++i) {
      outcome = (*running)->poll();
      if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::unexpected(std::string("внутрішня помилка")));
  }
}

TEST_F(Win11MenuJob, TheWholeWayWithTheEmulatedStoreAndTheElevatedCopy) {
  // No stand-ins inside the process: the emulated package store, the program's elevated copy and the
  // system's certutil acting on the emulated machine stores.
  std::filesystem::copy_file(BROSK_TRUST_HARNESS, app_dir_ / "brosk", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_symlink(BROSK_FAKE_CERTUTIL, root_ / "system" / "certutil");
  set_own_program_path_for_testing(app_dir_ / "brosk");
  set_menu_off();

  EXPECT_FALSE(query_sparse_package());
  EXPECT_EQ(run_job(true), Win11MenuOutcome());
  EXPECT_TRUE(is_certificate_trusted_everywhere(signer_.thumbprint));
  EXPECT_TRUE(query_sparse_package());
  EXPECT_FALSE(is_windows11_menu_disabled());

  EXPECT_EQ(run_job(false), Win11MenuOutcome());
  EXPECT_FALSE(query_sparse_package());
  EXPECT_TRUE(is_windows11_menu_disabled());
}

}  // namespace
}  // namespace brosk
