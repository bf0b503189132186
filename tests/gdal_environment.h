// GDAL set up once for a whole test program, as main() sets it up for a
// program that uses it: register it with
//   ::testing::AddGlobalTestEnvironment(new test::GdalEnvironment);
#ifndef CHARTKIT_TESTS_GDAL_ENVIRONMENT_H_
#define CHARTKIT_TESTS_GDAL_ENVIRONMENT_H_

#include <memory>

#include "common/gdal_session.h"
#include "gtest/gtest.h"

namespace chartkit::test {

class GdalEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { session_ = std::make_unique<GdalSession>(); }
  void TearDown() override { session_.reset(); }

 private:
  std::unique_ptr<GdalSession> session_;
};

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_GDAL_ENVIRONMENT_H_
