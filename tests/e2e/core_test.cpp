// The run sequence: folder checks, the log, the version, options and the
// decision between setup and game.
#include "e2e/harness.h"
#include <gtest/gtest.h>

using namespace e2e;

TEST(Core, LaterStartLogsBannerAndRunsTheGame)
{
    release r;
    r.install_build();
    EXPECT_EQ(r.run(L""), 0u);
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("==== launcher 0.1 in " + utf8(r.dir()) + " (", 0), 0u) << log[0];
}

TEST(Core, NoStartWithCurrentBuild)
{
    release r;
    r.install_build();
    EXPECT_EQ(r.run(L"--no-start"), 0u);
    EXPECT_EQ(r.log().back(), "built; --no-start");
    EXPECT_TRUE(r.game_record().empty());
}
