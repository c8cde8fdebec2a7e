/*
 * Checks how pack_error_from_result sorts the container writer's errors for the job: a cancel and
 * a wrong password become kinds of their own, an I/O error keeps its system code, and the others
 * pass through with kind and text intact.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "archive/pack_error.hpp"
#include "platform/os_error.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

TEST(PackError, KlnaWriterErrorsAsTheJobReportsThem) {
  using K = ActionError::Kind;
  EXPECT_EQ(pack_error_from_result(KlnaError::io(cancelled_io_error())).kind(), K::Cancelled);
  // The words alone do not make a cancel; this stays an I/O error.
  EXPECT_EQ(pack_error_from_result(KlnaError::io(IoError(IoErrorKind::Other, "cancelled by the user"))).kind(), K::Io);
  const ActionError io = pack_error_from_result(KlnaError::io(os_error(ENOSPC)));
  EXPECT_EQ(io.kind(), K::Io);
  ASSERT_NE(io.io_error(), nullptr);
  EXPECT_EQ(io.io_error()->os_code(), ENOSPC);
  EXPECT_EQ(pack_error_from_result(KlnaError::auth_failed()).kind(), K::WrongPassword);
  for (KlnaError e : {KlnaError::kdf("x"), KlnaError::damaged("y"), KlnaError::rng("z")}) {
    const ActionError a = pack_error_from_result(e);
    EXPECT_EQ(a.kind(), K::Klna);
    ASSERT_NE(a.klna_error(), nullptr);
    EXPECT_EQ(a.klna_error()->kind(), e.kind());
    EXPECT_EQ(a.klna_error()->text(), e.text());
  }
}

}  // namespace
}  // namespace brosk
