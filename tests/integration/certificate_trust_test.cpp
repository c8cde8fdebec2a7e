#include "integration/certificate_trust.hpp"

#include <gtest/gtest.h>

#include "integration/certificate_file.hpp"
#include "integration/integration_fixture.hpp"
#include "integration/test_certificates.hpp"
#include "locales/language.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

using test::IntegrationTest;

class CertificateTrust : public IntegrationTest {
 protected:
  // The signer is made first because each later step uses its thumbprint or bytes. The thumbprint
  // is set twice: the in-process setting does not carry over to a separately started program,
  // whereas an environment variable can.
  CertificateTrust() {
    signer_ = test::make_test_certificate("BROSK signing");
    set_signing_thumbprint_for_testing(signer_.thumbprint);
    env_.set("BROSK_TEST_SIGNING_THUMBPRINT", signer_.thumbprint);
    certificate_ = app_dir_ / "brosk-signing.cer";
    test::write_file(certificate_, signer_.der);
  }
  // Call this at most once in a test: create_symlink throws when the link already exists.
  void use_fake_certutil() { std::filesystem::create_symlink(BROSK_FAKE_CERTUTIL, root_ / "system" / "certutil"); }
  // The program's elevated copy, as far as the certificate options go.
  void use_trust_harness() { set_own_program_path_for_testing(std::filesystem::path(BROSK_TRUST_HARNESS)); }
  // Puts a certificate in a store by creating its registry key alone, so certutil's log stays
  // untouched. The elevation override is cleared at the end, even if the test had set it to true
  // before the call.
  void hold(const std::string& location, const std::string& store, const std::string& thumbprint) {
    set_registry_elevated(true);
    ASSERT_TRUE(RegKey::create(RegHive::LocalMachine, location + "\\SystemCertificates\\" + store + "\\Certificates\\" + thumbprint));
    set_registry_elevated(std::nullopt);
  }
  std::string certutil_log() const { return text_of(root_ / "system" / "certutil.log"); }
  std::string harness_log() const { return text_of(root_ / "harness.log"); }

  test::TestCertificate signer_;
  // Holds the DER bytes of signer_ at the start; some tests overwrite or remove the file to
  // provoke a refusal.
  std::filesystem::path certificate_;
};

TEST_F(CertificateTrust, AStoreHoldsACertificateUnderEitherLocationInAnyLetterCase) {
  const std::string t = signer_.thumbprint;
  std::string lower = t;
  // The cast to unsigned char matters because std::tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  hold("SOFTWARE\\Microsoft", "ROOT", t);
  hold("SOFTWARE\\Policies\\Microsoft", "TrustedPublisher", t);
  EXPECT_TRUE(is_certificate_trusted("ROOT", lower));
  EXPECT_TRUE(is_certificate_trusted("TrustedPublisher", t));
  EXPECT_FALSE(is_certificate_trusted("TrustedPeople", t));
  // Two of the three stores hold it here, one under each location; the answer turns true only once
  // TrustedPeople is filled too.
  EXPECT_FALSE(is_certificate_trusted_everywhere(t));
  hold("SOFTWARE\\Microsoft", "TrustedPeople", t);
  EXPECT_TRUE(is_certificate_trusted_everywhere(lower));

  // Only a thumbprint reaches a key path: nothing else can name a key, not even one that exists.
  hold("SOFTWARE\\Microsoft", "ROOT", "X");
  // A SHA-1 thumbprint is 40 hex digits. The list tries 39 and 41 digits, then 40 characters
  // ending in a non-hex letter, then 40 characters with a backslash among them, so neither a
  // length check nor a digit check would be enough alone.
  for (const std::string& bad : std::vector<std::string>{"", "X", t.substr(1), t + "0", t.substr(0, 39) + "G", t.substr(0, 38) + "\\X",
                                "..\\..\\ROOT\\Certificates\\X"})
    EXPECT_FALSE(is_certificate_trusted("ROOT", bad)) << bad;
}

TEST_F(CertificateTrust, ThumbprintsAreTheSha1OfTheCertificate) {
  EXPECT_EQ(certificate_thumbprint(signer_.der), signer_.thumbprint);
  // The PEM text must give the same thumbprint as the DER bytes, so the hash covers the decoded
  // certificate and not the file's bytes as they stand.
  EXPECT_EQ(certificate_thumbprint(std::span(reinterpret_cast<const std::uint8_t*>(signer_.pem.data()), signer_.pem.size())),
            signer_.thumbprint);
  // The input must be exactly one whole certificate: one byte too many or one too few gives no
  // thumbprint at all.
  auto trailing = signer_.der;
  trailing.push_back(0);
  EXPECT_EQ(certificate_thumbprint(trailing), std::nullopt);
  EXPECT_EQ(certificate_thumbprint(std::vector<std::uint8_t>(signer_.der.begin(), signer_.der.end() - 1)), std::nullopt);
  EXPECT_EQ(certificate_thumbprint({}), std::nullopt);
  // Two certificates with the same subject name still differ in thumbprint, which the tests with a
  // planted certificate rely on.
  EXPECT_NE(test::make_test_certificate("BROSK signing").thumbprint, signer_.thumbprint);
}

TEST_F(CertificateTrust, CertutilRunsFromTheSystemFolderWithEveryArgumentWhole) {
  // This has to run before the program is written below. A result of 0 from rfind with position 0
  // means the text starts with that prefix.
  EXPECT_EQ(run_certutil({"-f"}).error().text().rfind("certutil: ", 0), 0u) << "no certutil there";
  const std::filesystem::path certutil = root_ / "system" / "certutil";
  write_recording_program(certutil);
  // One on the search path that must never be taken.
  write_recording_program(root_ / "path" / "certutil");
  env_.set("PATH", (root_ / "path").string() + ":/usr/bin:/bin");

  ASSERT_TRUE(run_certutil({"-f", "-addstore", "Root", "/a b/c \"d\".cer"}));
  // The recording has one argument per line, so a path split at its blank or stripped of its
  // quotes would show here.
  EXPECT_EQ(recorded_arguments(certutil), "-f\n-addstore\nRoot\n/a b/c \"d\".cer\n");
  EXPECT_EQ(recorded_arguments(root_ / "path" / "certutil"), "");

  // The recording program takes its exit code from this file in its own folder.
  test::write_file(root_ / "system" / "exit-code", "7");
  EXPECT_EQ(run_certutil({"-delstore"}), std::unexpected(PackageError::message("certutil завершився з кодом 7")));
  set_current_language(UiLanguage::En);
  EXPECT_EQ(run_certutil({"-delstore"}), std::unexpected(PackageError::message("certutil завершився з кодом 7")))
      << "Ukrainian in every language";
}

TEST_F(CertificateTrust, TrustingAddsAPrivateCopyToTheThreeStoresInOrder) {
  use_fake_certutil();
  set_registry_elevated(true);
  env_.set("BROSK_ELEVATED", "1");  // certutil runs in this elevated process's stead
  ASSERT_TRUE(trust_certificate_now(certificate_));
  EXPECT_TRUE(is_certificate_trusted_everywhere(signer_.thumbprint));

  const std::string log = certutil_log();
  // Cuts out the last field of the first log line. For "-f|-addstore|Root|/c/x.cer" the last bar
  // is at 17 and the newline at 26, so 8 characters are taken from 18.
  const std::string copy = log.substr(log.rfind('|', log.find('\n')) + 1, log.find('\n') - log.rfind('|', log.find('\n')) - 1);
  // Using one path in all three expected lines also proves that a single copy serves every store.
  EXPECT_EQ(log, "-f|-addstore|Root|" + copy + "\n-f|-addstore|TrustedPublisher|" + copy + "\n-f|-addstore|TrustedPeople|" + copy + "\n");
  EXPECT_NE(copy, certificate_.string()) << "certutil never reads the file the check did not read";
  EXPECT_TRUE(copy.starts_with((root_ / "cache").string())) << copy;
  EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy is removed afterwards";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(copy).parent_path()));
}

TEST_F(CertificateTrust, AFileThatIsNotTheBuildsSignerIsNeverTrusted) {
  use_fake_certutil();
  set_registry_elevated(true);
  env_.set("BROSK_ELEVATED", "1");
  const auto planted = test::make_test_certificate("BROSK signing");
  // One way to spoil the good starting state, with the error it must lead to.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    PackageError expected;
  };
  const Case cases[] = {
      {"another certificate", [&] { test::write_file(certificate_, planted.der); }, PackageError::certificate_not_trusted()},
      {"not a certificate", [&] { test::write_file(certificate_, "hello"); }, PackageError::certificate_not_trusted()},
      {"no signer in the build", [&] { set_signing_thumbprint_for_testing(""); }, PackageError::certificate_not_trusted()},
      {"a folder", [&] { std::filesystem::remove(certificate_); std::filesystem::create_directory(certificate_); },
       PackageError::file_not_found(certificate_)},
      {"missing", [&] { std::filesystem::remove(certificate_); }, PackageError::file_not_found(certificate_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_EQ(trust_certificate_now(certificate_), std::unexpected(c.expected));
    // An empty log shows the refusal came before certutil was started.
    EXPECT_EQ(certutil_log(), "");
    // Restores the good state for the next case. remove_all copes with a file, a folder or nothing
    // there, and a leftover folder would block writing the file.
    std::filesystem::remove_all(certificate_);
    test::write_file(certificate_, signer_.der);
    set_signing_thumbprint_for_testing(signer_.thumbprint);
  }
}

TEST_F(CertificateTrust, ACertutilFailureLeavesTheStoresAfterItUntouched) {
  use_fake_certutil();
  set_registry_elevated(true);
  env_.set("BROSK_ELEVATED", "1");
  // Names the store at which the fake certutil fails.
  test::write_file(root_ / "system" / "certutil-fails", "TrustedPublisher\n");
  EXPECT_EQ(trust_certificate_now(certificate_), std::unexpected(PackageError::message("certutil завершився з кодом 3")));
  // Root was added before the failure and stays: earlier additions are not rolled back.
  EXPECT_TRUE(is_certificate_trusted("ROOT", signer_.thumbprint));
  EXPECT_FALSE(is_certificate_trusted("TrustedPublisher", signer_.thumbprint));
  EXPECT_FALSE(is_certificate_trusted("TrustedPeople", signer_.thumbprint));
  const std::string log = certutil_log();
  // The two lines are Root and the failed TrustedPublisher; TrustedPeople was never attempted.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(CertificateTrust, UntrustingRunsCertutilOnlyForTheStoresThatHoldIt) {
  use_fake_certutil();
  set_registry_elevated(true);
  env_.set("BROSK_ELEVATED", "1");
  std::string lower = signer_.thumbprint;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(untrust_certificate_now(lower));
  EXPECT_EQ(certutil_log(), "") << "held by none: nothing runs";

  hold("SOFTWARE\\Microsoft", "ROOT", signer_.thumbprint);
  hold("SOFTWARE\\Policies\\Microsoft", "TrustedPublisher", signer_.thumbprint);
  ASSERT_TRUE(untrust_certificate_now(lower));
  // TrustedPeople has no line because no key for it was created.
  EXPECT_EQ(certutil_log(), "-delstore|Root|" + lower + "\n-delstore|TrustedPublisher|" + lower + "\n")
      << "the thumbprint reaches certutil as given";
  EXPECT_FALSE(is_certificate_trusted("ROOT", lower));
  EXPECT_FALSE(is_certificate_trusted("TrustedPublisher", lower));
}

TEST_F(CertificateTrust, TheElevatedCopyGetsEachArgumentWholeAndTrustsTheFile) {
  use_fake_certutil();
  use_trust_harness();
  const std::filesystem::path spaced = root_ / "a folder with blanks" / "brosk-signing.cer";
  test::write_file(spaced, signer_.der);
  ASSERT_TRUE(request_trust_certificate(spaced));
  EXPECT_EQ(harness_log(), "elevated|--trust-cert-now|" + spaced.string() + "\n");
  EXPECT_TRUE(is_certificate_trusted_everywhere(signer_.thumbprint));

  ASSERT_TRUE(request_untrust_certificate(signer_.thumbprint));
  EXPECT_EQ(harness_log(), "elevated|--trust-cert-now|" + spaced.string() + "\nelevated|--untrust-cert-now|" + signer_.thumbprint + "\n");
  EXPECT_FALSE(is_certificate_trusted("ROOT", signer_.thumbprint));
  // The certificate is already gone from the stores, so this succeeds without starting the
  // elevated copy, and the log keeps its two lines.
  ASSERT_TRUE(request_untrust_certificate(signer_.thumbprint));
  const std::string log = harness_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "held by none: no prompt";
}

TEST_F(CertificateTrust, TheElevatedCopysOutcomeIsJudgedByItsExitCode) {
  // This program only records its arguments and adds nothing to a store, so the success below
  // rests on its exit code alone.
  set_own_program_path_for_testing(program_);
  set_current_language(UiLanguage::En);
  ASSERT_TRUE(request_trust_certificate(certificate_));
  EXPECT_EQ(recorded_arguments(program_), "--trust-cert-now\n" + certificate_.string() + "\n");
  EXPECT_EQ(text_of(app_dir_ / "elevated"), "1\n");

  test::write_file(app_dir_ / "exit-code", "1");
  EXPECT_EQ(request_trust_certificate(certificate_), std::unexpected(PackageError::message("certificate trust was not changed (1)")));
  // Unlike certutil's failure text, this message follows the current language.
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(request_trust_certificate(certificate_), std::unexpected(PackageError::message("довіру до сертифіката не змінено (1)")));

  // Clears the recording of the earlier runs; otherwise the empty result checked below could not
  // show that nothing ran.
  std::filesystem::remove(app_dir_ / "args");
  test::write_file(root_ / "elevation-prompt", "decline\n");
  EXPECT_EQ(request_trust_certificate(certificate_), std::unexpected(PackageError::user_cancelled()));
  EXPECT_EQ(recorded_arguments(program_), "") << "declined: nothing ran";
}

TEST_F(CertificateTrust, NothingIsStartedForAFileThatWouldBeRefused) {
  set_own_program_path_for_testing(program_);
  const auto planted = test::make_test_certificate("BROSK signing");
  const auto other = app_dir_ / "other.cer";
  test::write_file(other, planted.der);
  EXPECT_EQ(request_trust_certificate(other), std::unexpected(PackageError::certificate_not_trusted()));
  EXPECT_EQ(request_trust_certificate(app_dir_ / "missing.cer"), std::unexpected(PackageError::file_not_found(app_dir_ / "missing.cer")));
  // The thumbprint the user named must be the file's as well.
  EXPECT_EQ(request_trust_certificate(certificate_, planted.thumbprint), std::unexpected(PackageError::certificate_not_trusted()));
  EXPECT_EQ(request_trust_certificate(certificate_, "not a thumbprint"), std::unexpected(PackageError::certificate_not_trusted()));
  // Checked before the accepted request below, which does start the program.
  EXPECT_EQ(recorded_arguments(program_), "");
  std::string lower = signer_.thumbprint;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A named thumbprint is compared without regard to letter case.
  EXPECT_TRUE(request_trust_certificate(certificate_, lower));
}

}  // namespace
}  // namespace brosk
