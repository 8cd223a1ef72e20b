// Points the save root at a temporary folder for the whole test binary, so
// contexts that store progress files never touch the user's own.
#include <gtest/gtest.h>

#include <memory>

#include "base/AppContext.h"
#include "support/TestSupport.h"

namespace {

class SaveRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<velmora::test::TempDir>();
    velmora::SetSaveRoot(dir_->path());
  }
  void TearDown() override {
    velmora::SetSaveRoot("");
    dir_.reset();
  }

 private:
  std::unique_ptr<velmora::test::TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new SaveRootEnvironment);

}  // namespace
