#include <gtest/gtest.h>

#include "zipread/zip_error.hpp"

namespace brosk {
namespace {

TEST(ZipError, OnlyThePasswordRequiredErrorAsksForAPassword) {
  const ZipError required = ZipError::password_required();
  EXPECT_TRUE(required.is_password_required());
  EXPECT_EQ(required.kind(), ZipError::Kind::UnsupportedArchive);
  // The same words from somewhere else are just a text.
  EXPECT_FALSE(ZipError::unsupported_archive(required.text()).is_password_required());
  EXPECT_FALSE(ZipError::invalid_password().is_password_required());
}

}  // namespace
}  // namespace brosk
