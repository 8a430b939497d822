// ScriptFixture: a headless session and a script host in the test's process,
// for tests of the script interface. Run() executes Lua text as the chunk
// "test"; Global() reads a global back as text.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "host/ScriptHost.h"
#include "tests/host/HostTestSupport.h"

namespace tessel::test {

class ScriptFixture : public ::testing::Test {
protected:
    virtual tessel::HostOptions Settings() const { return {}; }

    void SetUp() override {
        Sess = std::make_unique<tessel::Host>(Settings());
        Script = std::make_unique<host::ScriptHost>(*Sess);
        lua_State* L = Script->State();
        lua_pushstring(L, Dir.Path.c_str());
        lua_setglobal(L, "TEMP");
        lua_pushstring(L, TESSEL_SOURCE_DIR);
        lua_setglobal(L, "SOURCE");
    }
    void TearDown() override {
        Script.reset();
        Sess.reset();
    }

    struct Result {
        host::RunOutcome Outcome;
        std::string Message;
    };
    Result Run(const std::string& code) {
        Result r;
        r.Outcome = Script->RunString(code, "=test", &r.Message);
        return r;
    }
    // Runs code that must finish; its failure message is the test's.
    void Expect(const std::string& code) {
        Result r = Run(code);
        EXPECT_EQ(r.Outcome, host::RunOutcome::Finished) << r.Message;
    }
    std::string Global(const char* name) {
        lua_State* L = Script->State();
        lua_getglobal(L, name);
        std::string text = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return text;
    }

    TempFolder Dir;
    std::unique_ptr<tessel::Host> Sess;
    std::unique_ptr<host::ScriptHost> Script;
};

}  // namespace tessel::test
