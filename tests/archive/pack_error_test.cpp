#include <gtest/gtest.h>

#include <cerrno>

#include "archive/pack_error.hpp"
#include "core/progress/cancelled.hpp"
#include "platform/os_error.hpp"

namespace brosk {
namespace {

TEST(PackError, KlnaWriterErrorsAsTheJobReportsThem) {
  using K = ActionError::Kind;
  EXPECT_EQ(pack_error_from_result(KlnaError::io(cancelled_io_error())).kind(), K::Cancelled);
  EXPECT_EQ(pack_error_from_result(KlnaError::io(IoError(IoErrorKind::Other, "cancelled by the user"))).kind(), K::Io);
  EXPECT_EQ(pack_error_from_result(KlnaError::io(os_error(ENOSPC))).kind(), K::Io);
  EXPECT_EQ(pack_error_from_result(KlnaError::auth_failed()).kind(), K::WrongPassword);
  for (KlnaError e : {KlnaError::kdf("x"), KlnaError::damaged("y"), KlnaError::rng("z")}) {
    const ActionError a = pack_error_from_result(e);
    EXPECT_EQ(a.kind(), K::Klna);
  }
}

}  // namespace
}  // namespace brosk
