// The `host` global: controls, the form, injected input, time, the screen,
// message boxes, and bitmaps, palettes and modules made by the host.
//
// Every function first delivers the pending messages and paints, and delivers
// what its own step caused before it returns, so the screen is up to date.
#include <cstring>
#include <fstream>
#include <lua.hpp>
#include <vector>

#include "host/LuaValues.h"
#include "host/ScriptHost.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PropExchange.h"
#include "platform/gdi/Surface.h"
#include "platform/window/MessageLoop.h"
#include "platform/wingdi.h"

namespace host {

namespace {

// ---- Helpers ---------------------------------------------------------------

// An integer field of the table at index, or fallback when absent. Raises a
// Lua error for a value of the wrong type, so call it before any C++ work.
lua_Integer OptIntField(lua_State* L, int index, const char* name, lua_Integer fallback) {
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
        if (!lua_isboolean(L, -1)) luaL_error(L, "field '%s' must be a boolean, not %s", name, luaL_typename(L, -1));
        value = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
    return value;
}

// Raises for a field that is neither absent nor a string.
void CheckStringField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    if (!lua_isnil(L, -1) && lua_type(L, -1) != LUA_TSTRING)
        luaL_error(L, "field '%s' must be a string, not %s", name, luaL_typename(L, -1));
    lua_pop(L, 1);
}

// A string field copied into out; CheckStringField has vouched for its type.
void OptStringField(lua_State* L, int index, const char* name, std::string* out) {
    lua_getfield(L, index, name);
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out->assign(text, length);
    }
    lua_pop(L, 1);
}

int CheckCoordinate(lua_State* L, int index) {
    lua_Integer v = luaL_checkinteger(L, index);
    luaL_argcheck(L, v >= -32768 && v <= 32767, index, "coordinate out of range");
    return int(v);
}

// Runs one step of window and control code with the pending messages
// delivered before and after it.
template <class Step>
void RunStep(ScriptHost& host, lua_State* L, Step step) {
    ControlCodeScope scope(host, L);
    platform::PumpMessages();
    if (HostMustStop(host)) return;
    step();
    if (HostMustStop(host)) return;
    platform::PumpMessages();
}

// The common tail: raise what the step left waiting, else return results.
int Done(lua_State* L, ScriptHost& host, int results) {
    if (HostMustStop(host)) return RaiseHostError(L);
    return results;
}

UINT ButtonMessage(lua_State* L, int index, bool down) {
    static const char* const names[] = {"left", "right", "middle", nullptr};
    static const UINT downMessages[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT upMessages[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    int which = luaL_checkoption(L, index, "left", names);
    return down ? downMessages[which] : upMessages[which];
}

POINT CursorPoint() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

// ---- Controls --------------------------------------------------------------

int HostControl(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    if (lua_isnoneornil(L, 1)) {
        lua_newtable(L);
        lua_replace(L, 1);
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    CheckStringField(L, 1, "props");
    CheckStringField(L, 1, "progid");
    const lua_Integer x = OptIntField(L, 1, "x", 0);
    const lua_Integer y = OptIntField(L, 1, "y", 0);
    const lua_Integer width = OptIntField(L, 1, "width", -1);
    const lua_Integer height = OptIntField(L, 1, "height", -1);
    const bool userMode = OptBoolField(L, 1, "user_mode", true);
    luaL_argcheck(L, x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767, 1, "position out of range");
    luaL_argcheck(L, width >= -1 && width <= 32767 && height >= -1 && height <= 32767, 1, "size out of range");
    bool ok = false;
    {
        ControlOptions options;
        options.X = int(x);
        options.Y = int(y);
        options.WidthPx = int(width);
        options.HeightPx = int(height);
        options.UserMode = userMode;
        OptStringField(L, 1, "props", &options.PropsPath);
        OptStringField(L, 1, "progid", &options.ProgId);
        ControlCodeScope scope(host, L);
        platform::PumpMessages();
        HWND form = host.HostSession().Form();
        std::string error;
        std::unique_ptr<ControlInstance> made = form ? CreateControl(options, form, &error) : nullptr;
        if (!form) error = "the form's window could not be made";
        if (made) {
            std::shared_ptr<ControlInstance> instance(std::move(made));
            instance->Serial = host.NextSerial++;
            lua_newtable(L);
            instance->HandlersRef = luaL_ref(L, LUA_REGISTRYINDEX);
            AttachEventSink(host, instance.get());
            host.Controls.push_back(instance);
            PushControl(L, instance);
            platform::PumpMessages();
            ok = true;
        } else {
            host.PendingError = "host.control: " + error;
        }
    }
    if (!ok) return RaiseHostError(L);
    return Done(L, host, 1);
}

std::shared_ptr<ControlInstance>& CheckControl(lua_State* L, int index) {
    std::shared_ptr<ControlInstance>* instance = ToControl(L, index);
    if (instance == nullptr) luaL_typeerror(L, index, "tessel control");
    return *instance;
}

int HostDestroy(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ControlInstance>& instance = CheckControl(L, 1);
    {
        ControlCodeScope scope(host, L);
        platform::PumpMessages();
        host.DestroyControl(instance);
    }
    // The destruction happens as the scope closes, unless a call into the
    // control is still running (a handler destroying its own control).
    {
        ControlCodeScope scope(host, L);
        platform::PumpMessages();
    }
    return Done(L, host, 0);
}

int HostSave(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    std::shared_ptr<ControlInstance>& instance = CheckControl(L, 1);
    const char* path = luaL_checkstring(L, 2);
    bool ok = false;
    {
        if (!instance->Alive()) {
            host.PendingError = "host.save: the control is destroyed";
        } else {
            CPropertyBag bag;
            {
                ControlCodeScope scope(host, L);
                instance->Control()->SaveToPropertyBag(bag);
            }
            std::string error;
            ok = bag.SaveFile(path, &error);
            if (!ok) host.PendingError = "host.save: cannot write " + std::string(path) + (error.empty() ? "" : ": " + error);
        }
    }
    if (!ok) return RaiseHostError(L);
    return Done(L, host, 0);
}

// ---- The form ----------------------------------------------------------------

int HostForm(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    const auto& display = platform::GetDisplaySettings();
    const lua_Integer x = OptIntField(L, 1, "x", 0);
    const lua_Integer y = OptIntField(L, 1, "y", 0);
    const lua_Integer width = OptIntField(L, 1, "width", display.WidthPx);
    const lua_Integer height = OptIntField(L, 1, "height", display.HeightPx);
    luaL_argcheck(L, x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767, 1, "position out of range");
    luaL_argcheck(L, width >= 1 && width <= 32767 && height >= 1 && height <= 32767, 1, "size out of range");
    CheckStringField(L, 1, "title");
    bool ok = false;
    {
        std::string title;
        OptStringField(L, 1, "title", &title);
        std::string error;
        RunStep(host, L, [&] { ok = host.HostSession().PlaceForm(int(x), int(y), int(width), int(height), title, &error); });
        if (!ok && !HostMustStop(host)) host.PendingError = "host.form: " + error;
    }
    if (!ok && !HostMustStop(host)) return RaiseHostError(L);
    return Done(L, host, 0);
}

// ---- Input and time ----------------------------------------------------------

int HostMove(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const POINT point{CheckCoordinate(L, 1), CheckCoordinate(L, 2)};
    RunStep(host, L, [&] { platform::InjectMouse(WM_MOUSEMOVE, point, 0); });
    return Done(L, host, 0);
}

int HostButton(lua_State* L, bool down) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const UINT message = ButtonMessage(L, 1, down);
    RunStep(host, L, [&] { platform::InjectMouse(message, CursorPoint(), 0); });
    return Done(L, host, 0);
}
int HostDown(lua_State* L) { return HostButton(L, true); }
int HostUp(lua_State* L) { return HostButton(L, false); }

int HostClick(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const POINT point{CheckCoordinate(L, 1), CheckCoordinate(L, 2)};
    RunStep(host, L, [&] {
        platform::InjectMouse(WM_MOUSEMOVE, point, 0);
        platform::PumpMessages();
        if (HostMustStop(host)) return;
        platform::InjectMouse(WM_LBUTTONDOWN, point, 0);
        platform::PumpMessages();
        if (HostMustStop(host)) return;
        platform::InjectMouse(WM_LBUTTONUP, point, 0);
    });
    return Done(L, host, 0);
}

int HostKeys(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    const bool shift = OptBoolField(L, 1, "shift", false);
    const bool ctrl = OptBoolField(L, 1, "ctrl", false);
    RunStep(host, L, [&] { platform::SetKeyModifiers((shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0)); });
    return Done(L, host, 0);
}

int HostWait(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const lua_Integer ms = luaL_checkinteger(L, 1);
    luaL_argcheck(L, ms >= 0 && ms <= 0x7FFFFFFF, 1, "milliseconds out of range");
    RunStep(host, L, [&] { platform::AdvanceTime(std::uint32_t(ms)); });
    return Done(L, host, 0);
}

int HostIdle(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    RunStep(host, L, [] {});
    return Done(L, host, 0);
}

// The virtual clock's time in milliseconds (an extension for scripts that log).
int HostNow(lua_State* L) {
    lua_pushinteger(L, lua_Integer(platform::CurrentClock().NowMs()));
    return 1;
}

int HostQuit(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    host.QuitAsked = true;
    host.StopScript(L);
    platform::RequestQuit();
    return RaiseHostError(L);
}

// ---- The screen --------------------------------------------------------------

int HostPixel(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const int x = CheckCoordinate(L, 1);
    const int y = CheckCoordinate(L, 2);
    COLORREF color = CLR_INVALID;
    RunStep(host, L, [&] { color = platform::ScreenPixel(x, y); });
    if (HostMustStop(host)) return RaiseHostError(L);
    if (color == CLR_INVALID) lua_pushnil(L);
    else lua_pushinteger(L, lua_Integer(color));
    return 1;
}

int HostSnapshot(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    const char* path = luaL_checkstring(L, 1);
    bool ok = true;
    {
        std::string error;
        RunStep(host, L, [&] { ok = platform::WriteScreenPng(path, &error); });
        if (!ok) host.PendingError = "host.snapshot: cannot write " + std::string(path) + (error.empty() ? "" : ": " + error);
    }
    if (!ok && !HostMustStop(host)) return RaiseHostError(L);
    return Done(L, host, 0);
}

// ---- Message boxes -----------------------------------------------------------

int HostMessages(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    if (HostMustStop(host)) return RaiseHostError(L);
    RunStep(host, L, [] {});
    if (HostMustStop(host)) return RaiseHostError(L);
    const std::vector<std::string>& texts = AfxMessageBoxTexts();
    lua_createtable(L, int(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    return 1;
}

// ---- Pictures, bitmaps, palettes and modules ---------------------------------
// Loaders return nil and a message for a file they cannot use, as io.open does.

int Fail(lua_State* L, const std::string& message) {
    lua_pushnil(L);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

int HostLoadPicture(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    int results = 0;
    {
        std::string error;
        LPPICTUREDISP picture = IPictureDisp::FromBitmapFile(path, &error);
        if (picture) {
            PushPicture(L, picture);
            results = 1;
        } else {
            results = Fail(L, "cannot load picture " + std::string(path) + (error.empty() ? "" : ": " + error));
        }
    }
    return results;
}

int HostLoadBitmap(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const char* path = luaL_checkstring(L, 1);
    int results = 0;
    {
        std::ifstream in(path, std::ios::binary);
        const bool opened = bool(in);
        std::vector<char> data;
        if (opened) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        HBITMAP bitmap;
        if (!opened) {
            results = Fail(L, "cannot open " + std::string(path) + ": " + std::strerror(errno));
        } else if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
            results = Fail(L, "not a bitmap file: " + std::string(path));
        } else if (!(bitmap = CreateDIBitmapFromPacked(nullptr, data.data() + 14, data.size() - 14))) {
            results = Fail(L, "a bitmap the platform cannot read: " + std::string(path));
        } else {
            host.HostObjects.insert(bitmap.Value);
            lua_pushinteger(L, lua_Integer(bitmap.Value));
            results = 1;
        }
    }
    return results;
}

int HostDeleteObject(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const lua_Integer handle = luaL_checkinteger(L, 1);
    luaL_argcheck(L, handle >= 0 && handle <= lua_Integer(UINT32_MAX), 1, "not a handle");
    const bool deleted = DeleteObject(HGDIOBJ(std::uint32_t(handle))) != FALSE;
    if (deleted) host.HostObjects.erase(std::uint32_t(handle));
    lua_pushboolean(L, deleted);
    return 1;
}

int HostCreatePalette(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    const lua_Integer count = luaL_len(L, 1);
    luaL_argcheck(L, count >= 1 && count <= 256, 1, "a palette has 1 to 256 colours");
    PALETTEENTRY entries[256] = {};
    for (lua_Integer i = 1; i <= count; ++i) {
        if (lua_rawgeti(L, 1, i) != LUA_TTABLE) luaL_error(L, "colour %d must be a table {r, g, b}", int(i));
        BYTE rgb[3] = {};
        for (int c = 0; c < 3; ++c) {
            lua_rawgeti(L, -1, c + 1);
            int isInteger = 0;
            lua_Integer v = lua_tointegerx(L, -1, &isInteger);
            if (!isInteger || v < 0 || v > 255) luaL_error(L, "colour %d: r, g and b are integers from 0 to 255", int(i));
            rgb[c] = BYTE(v);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        entries[i - 1] = PALETTEENTRY{rgb[0], rgb[1], rgb[2], 0};
    }
    HPALETTE palette;
    {
        std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * std::size_t(count));
        auto* logPalette = reinterpret_cast<LOGPALETTE*>(block.data());
        logPalette->palVersion = 0x300;
        logPalette->palNumEntries = WORD(count);
        std::memcpy(logPalette->palPalEntry, entries, sizeof(PALETTEENTRY) * std::size_t(count));
        palette = CreatePalette(logPalette);
    }
    if (!palette) return luaL_error(L, "the palette could not be made");
    host.HostObjects.insert(palette.Value);
    lua_pushinteger(L, lua_Integer(palette.Value));
    return 1;
}

int HostLoadModule(lua_State* L) {
    ScriptHost& host = ScriptHost::Of(L);
    const char* folder = luaL_checkstring(L, 1);
    HINSTANCE instance = LoadModule(folder);
    if (!instance) {
        lua_pushnil(L);
        lua_pushfstring(L, "no module folder %s", folder);
        return 2;
    }
    host.HostModules.insert(instance.Value);
    lua_pushinteger(L, lua_Integer(instance.Value));
    return 1;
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
    luaL_newlib(L, HostFunctions);
    lua_pushboolean(L, ScriptHost::Of(L).HostSession().Backend() == BackendKind::Headless);
    lua_setfield(L, -2, "headless");
    lua_setglobal(L, "host");
}

}  // namespace host
