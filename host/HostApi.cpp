// The `host` global: controls, the form, injected input, time, the screen,
// message boxes, and bitmaps, palettes and modules made by the host.
//
// Every function first delivers the pending messages and paints, and delivers
// what its own step caused before it returns, so the screen is up to date.
#include <lua.hpp>
#include <vector>

#include "host/LuaValues.h"
#include "host/ScriptHost.h"

namespace host {

namespace {

// ---- Helpers ---------------------------------------------------------------

// An integer field of the table at index, or fallback when absent. Raises a
// Lua error for a value of the wrong type, so call it before any C++ work.
lua_Integer OptIntField(lua_State* L, int index, const char* name, lua_Integer fallback) {
    // The value read stays on top of the stack until the pop. Lua's conversion also takes 3.0 and
    // the string "3" as 3, while 3.5 or "a" raises.
    lua_getfield(L, index, name);
    lua_Integer value = fallback;
    if (!lua_isnil(L, -1)) {
        int isInteger = 0;
        value = lua_tointegerx(L, -1, &isInteger);
        if (!isInteger) luaL_error(L, "field '%s' must be an integer, not %s", name, luaL_typename(L, -1));
    }
    lua_pop(L, 1);
    return value;
}

bool OptBoolField(lua_State* L, int index, const char* name, bool fallback) {
    lua_getfield(L, index, name);
    bool value = fallback;
    if (!lua_isnil(L, -1)) {
        // Unlike Lua's own truth test this takes only true and false, so 0 or "no" raises instead
        // of counting as true.
        if (!lua_isboolean(L, -1)) luaL_error(L, "field '%s' must be a boolean, not %s", name, luaL_typename(L, -1));
        value = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
    return value;
}

// Raises for a field that is neither absent nor a string.
void CheckStringField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    // The type itself is tested, as lua_isstring would let a number through and OptStringField
    // would then skip it silently.
    if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TSTRING)
        luaL_error(L, "field '%s' must be a string, not %s", name, luaL_typename(L, -1));
    lua_pop(L, 1);
}

// A string field copied into out; CheckStringField has vouched for its type.
void OptStringField(lua_State* L, int index, const char* name, std::string* out) {
    lua_getfield(L, index, name);
    if (lua_type(L, -1) == LUA_TSTRING) {
        // The length comes from Lua, so zero bytes inside the text survive; an absent field leaves
        // out as it was.
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out->assign(text, length);
    }
    lua_pop(L, 1);
}

int CheckCoordinate(lua_State* L, int index) {
    lua_Integer v = luaL_checkinteger(L, index);
    // Checked at the full width of lua_Integer before the cast, so 4294967296 is refused instead
    // of being cut to 0.
    luaL_argcheck(L, v >= -32768 && v <= 32767, index, "coordinate out of range");
    return int(v);
}

// Runs one call of the API on behalf of the script: its failure becomes the
// pending error (or, when a handler stopped the run, the fatal error waits).
// Returns whether it succeeded. Nothing here may raise.
template <class Step>
bool ApiStep(ScriptHost& host, lua_State* L, const char* what, Step step) {
    // tessel::Error is caught here because a C++ exception must not pass through Lua's C frames.
    try {
        ThreadScope scope(host, L);
        step();
        // A step that returned normally still counts as failed if a handler it ran stopped the
        // run.
        return !HostMustStop(host);
    } catch (const tessel::Error& e) {
        // A stopped run already has its fatal error waiting, which this message must not replace.
        // Otherwise the text is the function's name, a colon and the exception's message.
        if (!HostMustStop(host)) host.PendingError = std::string(what) + ": " + e.what();
        return false;
    }
}

// The common tail: raise what the step left waiting, else return results.
int Done(lua_State* L, ScriptHost& host, bool ok, int results) {
    // The step was run to work out ok, so its scope has closed by the time an error is raised
    // here. On success the results must already be on the stack.
    if (!ok || HostMustStop(host)) return RaiseHostError(L);
    return results;
}

tessel::MouseButton CheckButton(lua_State* L, int index) {
    static const char* const names[] = {"left", "right", "middle", nullptr};
    static const tessel::MouseButton buttons[] = {tessel::MouseButton::Left, tessel::MouseButton::Right,
                                                  tessel::MouseButton::Middle};
    // The two arrays run in parallel: luaL_checkoption returns the position in names, which is 0
    // for a missing argument because "left" is the default, and raises for an unknown word.
    return buttons[luaL_checkoption(L, index, "left", names)];
}

// ---- Controls --------------------------------------------------------------

int HostControl(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    // A stopped run raises before the arguments are looked at, so a script that caught the earlier
    // error cannot do more work through this call.
    if (HostMustStop(host)) return RaiseHostError(L);
    // host.control() and host.control(nil) act like an empty table; lua_replace pops the new table
    // into slot 1, where the field readers expect it.
    if (lua_isnoneornil(L, 1)) {
        lua_newtable(L);
        lua_replace(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    // The checks that can raise run before options exists: a Lua error may jump out without
    // running destructors, and its strings would leak.
    CheckStringField(L, 1, "props");
    CheckStringField(L, 1, "progid");
    CheckStringField(L, 1, "module");
    const lua_Integer x = OptIntField(L, 1, "x", 0);
    const lua_Integer y = OptIntField(L, 1, "y", 0);
    const lua_Integer width = OptIntField(L, 1, "width", -1);
    const lua_Integer height = OptIntField(L, 1, "height", -1);
    const bool userMode = OptBoolField(L, 1, "user_mode", true);
    luaL_argcheck(L, x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767, 1, "position out of range");
    // -1 stands for a size left out and passes this check, as does 0; -2 is refused.
    luaL_argcheck(L, width >= -1 && width <= 32767 && height >= -1 && height <= 32767, 1, "size out of range");
    std::shared_ptr<ScriptControl> made;
    bool ok = false;
    {
        tessel::ControlOptions options;
        options.X = int(x);
        options.Y = int(y);
        options.WidthPx = int(width);
        options.HeightPx = int(height);
        options.UserMode = userMode;
        OptStringField(L, 1, "props", &options.PropsPath);
        OptStringField(L, 1, "progid", &options.ProgId);
        OptStringField(L, 1, "module", &options.ModulePath);
        ok = ApiStep(host, L, "host.control", [&] {
            made = std::make_shared<ScriptControl>();
            made->Control = host.Api().CreateControl(options);
        });
    }
    if (!ok) {
        // Dropped by hand, since RaiseHostError may leave without running the destructor. After a
        // failed step it can hold an object that was not yet listed in host.Controls.
        made.reset();
        return RaiseHostError(L);
    }
    lua_newtable(L);
    // luaL_ref pops the handler table and keeps it alive in the registry under the returned
    // number, which the control object carries.
    made->HandlersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    host.Controls.push_back(made);
    PushControl(L, made);
    made.reset();
    return 1;
}

std::shared_ptr<ScriptControl>& CheckControl(lua_State* L, int index) {
    std::shared_ptr<ScriptControl>* control = ToControl(L, index);
    // ToControl answers null for a value that is not a control, and luaL_typeerror does not
    // return. Callers get a reference to the shared_ptr found, not a copy that a raised error
    // would leak.
    if (control == nullptr) luaL_typeerror(L, index, "tessel control");
    return *control;
}

int HostDestroy(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ScriptControl>& control = CheckControl(L, 1);
    const bool ok = ApiStep(host, L, "host.destroy", [&] { host.DestroyControl(control); });
    return Done(L, host, ok, 0);
}

int HostSave(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ScriptControl>& control = CheckControl(L, 1);
    const char* path = luaL_checkstring(L, 2);
    bool ok = false;
    if (!control->Control.Alive()) {
        // No step runs for a destroyed control: the message is set here, and Done raises it
        // because ok is still false.
        host.PendingError = "host.save: the control is destroyed";
    } else {
        ok = ApiStep(host, L, "host.save", [&] { control->Control.Save(path); });
    }
    return Done(L, host, ok, 0);
}

// ---- The form ----------------------------------------------------------------

int HostForm(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // Read first because they are the defaults: on an 800 by 600 screen, {x = 10} asks for 800 by
    // 600 at 10, 0.
    const lua_Integer screenWidth = host.Api().ScreenWidthPx();
    const lua_Integer screenHeight = host.Api().ScreenHeightPx();
    const lua_Integer x = OptIntField(L, 1, "x", 0);
    const lua_Integer y = OptIntField(L, 1, "y", 0);
    const lua_Integer width = OptIntField(L, 1, "width", screenWidth);
    const lua_Integer height = OptIntField(L, 1, "height", screenHeight);
    luaL_argcheck(L, x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767, 1, "position out of range");
    luaL_argcheck(L, width >= 1 && width <= 32767 && height >= 1 && height <= 32767, 1, "size out of range");
    CheckStringField(L, 1, "title");
    // A table with a title alone names the form and leaves it where it is
    // (on the desktop: fitted to its controls).
    bool placed = false;
    for (const char* field : {"x", "y", "width", "height"}) {
        // The lookup stands before the || so that it runs, and pushes, on every pass; the other
        // way round, a field already found would skip it and the pop would take something else.
        placed = lua_getfield(L, 1, field) != LUA_TNIL || placed;
        lua_pop(L, 1);
    }
    bool ok = false;
    {
        // Lives in its own block so that it is freed before Done can raise.
        std::string title;
        OptStringField(L, 1, "title", &title);
        ok = ApiStep(host, L, "host.form", [&] {
            // {title = "A"} only renames the form, {width = 300} places it with the other three at
            // their defaults and hands over an empty title, and {} does neither.
            if (placed) host.Api().PlaceForm(int(x), int(y), int(width), int(height), title);
            else if (!title.empty()) host.Api().SetFormTitle(title);
        });
    }
    return Done(L, host, ok, 0);
}

// ---- Input and time ----------------------------------------------------------

int HostMove(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const int x = CheckCoordinate(L, 1);
    const int y = CheckCoordinate(L, 2);
    return Done(L, host, ApiStep(host, L, "host.move", [&] { host.Api().Move(x, y); }), 0);
}

int HostDown(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const tessel::MouseButton button = CheckButton(L, 1);
    return Done(L, host, ApiStep(host, L, "host.down", [&] { host.Api().Down(button); }), 0);
}

int HostUp(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const tessel::MouseButton button = CheckButton(L, 1);
    return Done(L, host, ApiStep(host, L, "host.up", [&] { host.Api().Up(button); }), 0);
}

int HostClick(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const int x = CheckCoordinate(L, 1);
    const int y = CheckCoordinate(L, 2);
    return Done(L, host, ApiStep(host, L, "host.click", [&] { host.Api().Click(x, y); }), 0);
}

int HostKeys(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // Both states go out on each call, so {shift = true} also passes ctrl as false.
    const bool shift = OptBoolField(L, 1, "shift", false);
    const bool ctrl = OptBoolField(L, 1, "ctrl", false);
    return Done(L, host, ApiStep(host, L, "host.keys", [&] { host.Api().Keys(shift, ctrl); }), 0);
}

int HostKey(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const char* text = luaL_checkstring(L, 1);
    bool ok = false;
    {
        // Gone before Done may raise: a Lua error skips the destructors.
        const std::string name = text;
        ok = ApiStep(host, L, "host.key", [&] { host.Api().Key(name); });
    }
    return Done(L, host, ok, 0);
}

// The focused button's name and whether the ring shows, or nil.
int HostFocus(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const std::optional<tessel::Host::KeyboardFocus> focus = host.Api().Focus();
    if (!focus) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, focus->Button.data(), focus->Button.size());
    lua_pushboolean(L, focus->RingVisible ? 1 : 0);
    return 2;
}

int HostWait(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const lua_Integer ms = luaL_checkinteger(L, 1);
    // The limit is 2147483647, nearly 25 days, and is checked before the narrowing to 32 bits.
    luaL_argcheck(L, ms >= 0 && ms <= 0x7FFFFFFF, 1, "milliseconds out of range");
    return Done(L, host, ApiStep(host, L, "host.wait", [&] { host.Api().Wait(std::uint32_t(ms)); }), 0);
}

int HostIdle(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    return Done(L, host, ApiStep(host, L, "host.idle", [&] { host.Api().Idle(); }), 0);
}

// The clock's time in milliseconds (an extension for scripts that log).
int HostNow(lua_State* L) {
    lua_pushinteger(L, lua_Integer(ScriptHost::Of(L).Api().NowMs()));
    return 1;
}

int HostQuit(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    // The flag is set first, so that whatever StopScript and Quit set off already finds it; the
    // raise at the end keeps the script from going on past host.quit().
    host.QuitAsked = true;
    host.StopScript(L);
    host.Api().Quit();
    return RaiseHostError(L);
}

// ---- The screen --------------------------------------------------------------

int HostPixel(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const int x = CheckCoordinate(L, 1);
    const int y = CheckCoordinate(L, 2);
    std::optional<std::uint32_t> color;
    const bool ok = ApiStep(host, L, "host.pixel", [&] { color = host.Api().Pixel(x, y); });
    if (!ok) return RaiseHostError(L);
    // An empty optional is not a failure: the script gets nil, while a failed step has already
    // raised above.
    if (!color) lua_pushnil(L);
    else lua_pushinteger(L, lua_Integer(*color));
    return 1;
}

int HostSnapshot(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const char* path = luaL_checkstring(L, 1);
    return Done(L, host, ApiStep(host, L, "host.snapshot", [&] { host.Api().Snapshot(path); }), 0);
}

// ---- Message boxes -----------------------------------------------------------

int HostMessages(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    bool ok = false;
    {
        std::vector<std::string> texts;
        ok = ApiStep(host, L, "host.messages", [&] {
            host.Api().Idle();
            texts = host.Api().Messages();
        });
        if (ok) {
            lua_createtable(L, int(texts.size()), 0);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                lua_pushlstring(L, texts[i].data(), texts[i].size());
                lua_rawseti(L, -2, lua_Integer(i + 1));
            }
        }
    }
    if (!ok) return RaiseHostError(L);
    return 1;
}

// ---- Pictures, bitmaps, palettes and modules ---------------------------------
// Loaders return nil and a message for a file they cannot use, as io.open does.

// Runs a loader: pushes its result, or nil and its message. The message is
// kept by the host while it is pushed, so that no C++ object of this frame is
// left behind should the push raise.
template <class Load>
int Loader(lua_State* L, Load load) {
    ScriptHost& host = ScriptHost::Of(L);
    bool ok = false;
    try {
        load();
        ok = true;
    } catch (const tessel::Error& e) {
        host.PendingError = e.what();
    }
    if (ok) return 1;
    lua_pushnil(L);
    lua_pushlstring(L, host.PendingError.data(), host.PendingError.size());
    host.PendingError.clear();
    return 2;
}

int HostLoadPicture(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const char* path = luaL_checkstring(L, 1);
    tessel::Picture picture;
    const int results = Loader(L, [&] { picture = host.Api().LoadPicture(path); });
    if (results == 1) PushPicture(L, picture);
    return results;
}

int HostLoadBitmap(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const char* path = luaL_checkstring(L, 1);
    std::uint32_t handle = 0;
    const int results = Loader(L, [&] { handle = host.Api().LoadBitmap(path); });
    if (results == 1) lua_pushinteger(L, lua_Integer(handle));
    return results;
}

int HostDeleteObject(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const lua_Integer handle = luaL_checkinteger(L, 1);
    // Handles are 32 bits wide: 4294967296 is refused here, since the cast would turn it into 0.
    luaL_argcheck(L, handle >= 0 && handle <= lua_Integer(UINT32_MAX), 1, "not a handle");
    lua_pushboolean(L, host.Api().DeleteObject(std::uint32_t(handle)));
    return 1;
}

int HostCreatePalette(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer count = luaL_len(L, 1);
    luaL_argcheck(L, count >= 1 && count <= 256, 1, "a palette has 1 to 256 colours");
    // A plain array, so an error raised in the loop leaves nothing to free.
    std::uint32_t colors[256] = {};
    for (lua_Integer i = 1; i <= count; ++i) {
        if (lua_rawgeti(L, 1, i) != LUA_TTABLE) luaL_error(L, "colour %d must be a table {r, g, b}", int(i));
        std::uint32_t rgb[3] = {};
        for (int c = 0; c < 3; ++c) {
            // Index -1 is the colour table each time round, because the channel is popped before
            // the next read.
            lua_rawgeti(L, -1, c + 1);
            int isInteger = 0;
            lua_Integer v = lua_tointegerx(L, -1, &isInteger);
            if (!isInteger || v < 0 || v > 255) luaL_error(L, "colour %d: r, g and b are integers from 0 to 255", int(i));
            rgb[c] = std::uint32_t(v);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // Red goes in the low byte: {255, 128, 0} gives 255 + 128 * 256 = 33023, or 0x0080FF.
        colors[i - 1] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    std::uint32_t palette = 0;
    std::string error;
    try {
        palette = host.Api().CreatePalette(std::vector<std::uint32_t>(colors, colors + count));
    } catch (const tessel::Error& e) {
        error = e.what();
    }
    // 0 counts as failure, with or without an exception, so a script is not handed 0 as a palette.
    if (palette == 0) {
        host.PendingError = "host.create_palette: " + error;
        // Emptied before the raise, which may skip the destructor.
        error.clear();
        error.shrink_to_fit();
        return RaiseHostError(L);
    }
    lua_pushinteger(L, lua_Integer(palette));
    return 1;
}

int HostLoadModule(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const char* folder = luaL_checkstring(L, 1);
    std::uint32_t instance = 0;
    const int results = Loader(L, [&] { instance = host.Api().LoadModule(folder); });
    if (results == 1) lua_pushinteger(L, lua_Integer(instance));
    return results;
}

const luaL_Reg HostFunctions[] = {
    {"control", HostControl},
    {"destroy", HostDestroy},
    {"save", HostSave},
    {"form", HostForm},
    {"move", HostMove},
    {"down", HostDown},
    {"up", HostUp},
    {"click", HostClick},
    {"keys", HostKeys},
    {"key", HostKey},
    {"focus", HostFocus},
    {"wait", HostWait},
    {"idle", HostIdle},
    {"now", HostNow},
    {"quit", HostQuit},
    {"pixel", HostPixel},
    {"snapshot", HostSnapshot},
    {"messages", HostMessages},
    {"load_picture", HostLoadPicture},
    {"load_bitmap", HostLoadBitmap},
    {"delete_object", HostDeleteObject},
    {"create_palette", HostCreatePalette},
    {"load_module", HostLoadModule},
    {nullptr, nullptr},
};

}  // namespace

void OpenHostLibrary(lua_State* L) {
    // Runs once ScriptHost::Of can find the state's host, as headless is read from it here. The
    // answer is then a plain field of the table and is not refreshed.
    luaL_newlib(L, HostFunctions);
    lua_pushboolean(L, ScriptHost::Of(L).Api().Headless());
    lua_setfield(L, -2, "headless");
    lua_setglobal(L, "host");
}

}  // namespace host
