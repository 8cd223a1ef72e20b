/*
 * Runs the built tool with --help and with an unknown command, checking each exit status and the
 * usage or error text on the expected output stream.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace velmora {
namespace {

TEST(Tool, HelpAndUnknownCommand) {
  auto help = test::RunCommand({test::ToolPath(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: velmora-tool COMMAND"), std::string::npos);
  auto unknown = test::RunCommand({test::ToolPath(), "frobnicate"});
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
}

}  // namespace
}  // namespace velmora
