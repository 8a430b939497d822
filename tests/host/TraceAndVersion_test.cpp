// tessel run --trace shows every error the control reports, the latched ones
// included, in order and with their members; tessel --version names the
// program's version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "include/tessel/tessel.hpp"
#include "tests/host/HostTestSupport.h"

namespace {

using tessel::test::RunTessel;

// Only the missing bitmap reaches a message box, and AddButton still returns button 1. The tooltip
// for 'Pley', the second StartForm and OpenForm('Gone') give latched errors. 'MAIN' differs from
// 'Main' in case alone and still counts as already defined.
const char* const Faults =
    "local c = host.control { x = 0, y = 0, width = 200, height = 100 }\n"
    "c:StartForm('Main')\n"
    "assert(c:AddButton('Play', '2,play.bmp,0,0') == 1)\n"
    "assert(c:SetButtonToolTip('Pley', 'x') == 0)\n"
    "c:StartForm('MAIN')\n"
    "assert(c:OpenForm('Gone') == 0)\n"
    "assert(#host.messages() == 1)\n";

TEST(Trace, EveryErrorIsPrintedInOrderWithItsMemberAndTheLatchUnchanged) {
    tessel::test::TempFolder dir;
    tessel::test::WriteFile(dir / "faults.lua", Faults);
    const auto traced = RunTessel({"run", "--headless", "--trace", "faults.lua"}, dir.Path);
    EXPECT_EQ(traced.Status, 0) << traced.Err;
    // Standard error is compared whole, so an extra, missing or reordered line fails the test. The
    // shown error stands there twice, once as trace and once as message box; the latched ones
    // appear as trace alone.
    EXPECT_EQ(traced.Err,
              "tessel trace: [shown] AddButton: Can not find file: play.bmp for Play\n"
              "message box: Can not find file: play.bmp for Play\n"
              "tessel trace: [latched] SetButtonToolTip: Button not defined: Pley for SetButtonToolTip\n"
              "tessel trace: [latched] StartForm: Form already defined: MAIN\n"
              "tessel trace: [latched] OpenForm: Cannot find form: Gone\n");
    const auto plain = RunTessel({"run", "--headless", "faults.lua"}, dir.Path);
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Err, "message box: Can not find file: play.bmp for Play\n");
}

TEST(Trace, TheOptionOverridesTheEnvironmentAndTheEnvironmentAloneTraces) {
    tessel::test::TempFolder dir;
    tessel::test::WriteFile(dir / "faults.lua", Faults);
    // The first two rows show --trace winning over "0" and over an empty value. The last two leave
    // the option out, so the variable alone decides.
    const struct {
        const char* Environment;
        bool Option;
        bool Traced;
    } cases[] = {{"0", true, true}, {"", true, true}, {"1", false, true}, {"0", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TESSEL_TRACE=") + c.Environment + (c.Option ? " with --trace" : ""));
        ::setenv("TESSEL_TRACE", c.Environment, 1);
        std::vector<std::string> args = {"run", "--headless"};
        if (c.Option) args.push_back("--trace");
        args.push_back("faults.lua");
        // The variable is set just before this run and removed right after it, so no case hands
        // its value to the next.
        const auto r = RunTessel(args, dir.Path);
        ::unsetenv("TESSEL_TRACE");
        EXPECT_EQ(r.Status, 0) << r.Err;
        // OpenForm raises the script's last error, so its line also shows that tracing lasted to
        // the end. Comparing with Traced checks absence as well as presence.
        EXPECT_EQ(r.Err.find("tessel trace: [latched] OpenForm") != std::string::npos, c.Traced) << r.Err;
    }
}

TEST(Version, TheProgramNamesItsVersion) {
    tessel::test::TempFolder dir;
    const auto r = RunTessel({"--version"}, dir.Path);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, std::string("tessel ") + TESSEL_VERSION_STRING + "\n");
}

}  // namespace
