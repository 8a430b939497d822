// Tessel's embedding API for C++ programs: start a host, place its form, make
// toolbar controls through their module, drive them by name, feed them input
// and read back what they show.
//
//     #include <tessel/tessel.hpp>
//
//     tessel::Host host;                                  // headless: virtual screen and clock
//     tessel::ControlOptions place;
//     place.WidthPx = 320;
//     place.HeightPx = 64;
//     tessel::Control bar = host.CreateControl(place);
//     bar.Set("BitmapPath", "art");
//     bar.Call("StartForm", {"Main"});
//     bar.Call("AddButton", {"Play", "2,play.bmp,10,4"});
//     bar.Call("EndForm");
//     bar.Call("OpenForm", {"Main"});
//     bar.On("ButtonPress", [](const tessel::Args& a) { std::puts(a[0].AsString().c_str()); });
//     host.Click(20, 12);                                 // fires ButtonPress("Play", ...)
//
// Errors. Every call that fails throws tessel::Error with a sentence that says
// what happened (an unknown member, a wrong argument, a destroyed control, a
// module that cannot be loaded). Nothing in this header ever crashes on misuse.
//
// Re-entry. Event handlers and the message-box handler run inside the call that
// caused them (a Click, a Call, a Wait ...), on the caller's thread, and may call
// back into the host and its controls, destroy controls (the destruction waits
// until the control's own code has returned) or throw. An exception thrown by a
// handler ends the step that fired the event: no further handler runs in that
// step, and the exception leaves the call that fired the event once the
// control's code has returned.
//
// Threads. A host and its controls belong to the thread that made the host;
// a call from another thread throws Error and changes nothing (Interrupt is
// the one exception). One host lives at a time in a process: the platform it
// stands on (screen, windows, clock) is the process's own, and a second Host
// throws Error and leaves the first as it was. A Host destroyed from another
// thread is not ended (nothing of it may be touched there): it stays until
// the process ends.
//
// Deleting the Host inside one of its own handlers is deferred: from then on
// no handler runs, and the host ends (its controls destroyed, as by the
// destructor) once the outermost call into it has returned. That call
// returns normally; the Host object must not be used again.
//
// Three kinds of host. Headless: a virtual screen and a clock that only Wait
// moves. Surface: the application owns the windows, the event loop and the
// clock; each control draws into a frame buffer of its own (Control::Surface)
// that the application shows where it likes, feeding it input and time and
// showing the tooltip and message boxes in its own toolkit. Desktop: Tessel's
// own window through SDL2 and Run's event loop, itself a client of surface
// mode: the window lays its controls' surfaces on the form, and shows their
// tooltips and Tessel's dialogs from surfaces too.
//
// Strings are UTF-8; a string ends at its first NUL.
//
// The header asks C++17 of a program (the library inside is C++20); the
// CMake targets carry that requirement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define TESSEL_VERSION_MAJOR 1
#define TESSEL_VERSION_MINOR 1
#define TESSEL_VERSION_PATCH 0
#define TESSEL_VERSION_STRING "1.1.0"

namespace tessel {

// The library's version, "1.1.0"; may differ from TESSEL_VERSION_STRING when a
// program runs against a newer library than it was built with.
const char* Version();
// The library's major version. Host's constructor compares it with the major
// version of the header the program was built with (HostOptions carries it)
// and throws Error on a mismatch.
int VersionMajor();

// The one exception type of the API. Code() is the automation status behind
// the failure (0x80020006 for an unknown name, 0x80020005 for a type mismatch,
// 0x800A017F for a read-only property ...), or 0 for a failure of the host.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::int32_t code = 0) : std::runtime_error(message), Code_(code) {}
    std::int32_t Code() const noexcept { return Code_; }

private:
    std::int32_t Code_;
};

// A picture for the control's picture properties (CustomBitmap): shared, freed
// when the last copy goes. An empty Picture is the null picture.
class Picture {
public:
    Picture() = default;
    explicit operator bool() const noexcept { return Data != nullptr; }
    int WidthPx() const;   // 0 for the null picture
    int HeightPx() const;
    std::uint32_t Handle() const;  // the bitmap handle it holds, 0 for none

    struct Impl;
    explicit Picture(std::shared_ptr<Impl> data) : Data(std::move(data)) {}
    const std::shared_ptr<Impl>& Internal() const { return Data; }

private:
    std::shared_ptr<Impl> Data;
};

// A typed automation value: what a method takes and returns and what a property
// holds. Integers carry 32 bits: a colour (0x00BBGGRR, or 0x800000NN for a
// system colour) comes back as its unsigned value, any other number signed.
// Handles (bitmaps, palettes, windows, module instances) are integers too.
class Value {
public:
    enum class Kind { Empty, Boolean, Integer, Real, String, Picture };

    Value() = default;
    Value(bool b) : K(Kind::Boolean), I(b ? 1 : 0) {}
    Value(int i) : K(Kind::Integer), I(i) {}
    Value(unsigned i) : K(Kind::Integer), I(std::int64_t(i)) {}
    Value(long i) : K(Kind::Integer), I(i) {}
    Value(long long i) : K(Kind::Integer), I(i) {}
    Value(unsigned long i) : K(Kind::Integer), I(std::int64_t(i)) {}
    Value(double d) : K(Kind::Real), D(d) {}
    Value(const char* s) : K(Kind::String), S(s != nullptr ? s : "") {}
    Value(std::string_view s) : K(Kind::String), S(s) {}
    Value(std::string s) : K(Kind::String), S(std::move(s)) {}
    Value(tessel::Picture p) : K(Kind::Picture), P(std::move(p)) {}

    Kind GetKind() const noexcept { return K; }
    bool IsEmpty() const noexcept { return K == Kind::Empty; }
    // The value as the kind asked for; Error when it holds another kind
    // (AsInteger also takes a boolean, as 1 or 0, and AsReal an integer).
    bool AsBoolean() const;
    std::int64_t AsInteger() const;
    double AsReal() const;
    const std::string& AsString() const;
    const tessel::Picture& AsPicture() const;
    // "12", "\"Play\"", "true", "empty", "picture 16x16": for messages and logs.
    std::string Describe() const;

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    Kind K = Kind::Empty;
    std::int64_t I = 0;
    double D = 0;
    std::string S;
    tessel::Picture P;
};

using Args = std::vector<Value>;
// An event handler: receives the event's arguments in their declared order.
using EventHandler = std::function<void(const Args& args)>;

// What a control's tables say of a name: Control::Find.
struct Member {
    enum class Kind { Method, Property, ReadOnlyProperty, Event };
    Kind MemberKind = Kind::Method;
    std::int32_t Id = 0;  // the dispatch id
    std::string Name;     // as the control spells it
};

class Host;

// One button of the open form as the keyboard and assistive technology see it
// (Control::Buttons).
struct ButtonInfo {
    enum class Kind { Push, Toggle, Radio };
    std::string Name;
    Kind ButtonKind = Kind::Push;  // a member of a radio group is Radio whatever its type
    // The control's state code: 0 normal, 1 disabled, 2 on, 3 hidden, 4
    // static, 5 inactive (as GetButtonState gives it).
    int State = 0;
    bool On = false;
    int Group = 0;  // radio buttons of one group share a number (from 1); 0 for others
    int X = 0;      // the button's rectangle in the control's coordinates
    int Y = 0;
    int WidthPx = 0;
    int HeightPx = 0;
    std::string Label;    // the label's text, "" for none
    std::string ToolTip;  // "" for none
    // Whether the pointer can click it (not hidden, disabled, static or
    // inactive): the keyboard's focus moves among these only.
    bool Reacts = false;
    friend bool operator==(const ButtonInfo& a, const ButtonInfo& b) {
        return a.Name == b.Name && a.ButtonKind == b.ButtonKind && a.State == b.State && a.On == b.On &&
               a.Group == b.Group && a.X == b.X && a.Y == b.Y && a.WidthPx == b.WidthPx &&
               a.HeightPx == b.HeightPx && a.Label == b.Label && a.ToolTip == b.ToolTip && a.Reacts == b.Reacts;
    }
    friend bool operator!=(const ButtonInfo& a, const ButtonInfo& b) { return !(a == b); }
};

// A rectangle, half-open: X + WidthPx and Y + HeightPx lie outside.
struct Rect {
    int X = 0;
    int Y = 0;
    int WidthPx = 0;
    int HeightPx = 0;
    friend bool operator==(const Rect& a, const Rect& b) {
        return a.X == b.X && a.Y == b.Y && a.WidthPx == b.WidthPx && a.HeightPx == b.HeightPx;
    }
    friend bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
};

// Pixels a surface hands out: 32-bit premultiplied ARGB in native byte order
// (one std::uint32_t a pixel, 0xAARRGGBB), what QImage::Format_ARGB32_Premultiplied
// and Cairo's CAIRO_FORMAT_ARGB32 take without conversion. Row 0 is the top.
// Pixels belong to the surface and stay valid, unchanged, until the next call
// into the host or any of its controls.
struct FrameBuffer {
    const std::uint32_t* Pixels = nullptr;
    int WidthPx = 0;  // device pixels: the logical size times the surface's scale
    int HeightPx = 0;
    int StrideBytes = 0;  // from one row to the next
    // The parts that changed since the last read (device pixels, inside the
    // buffer, not overlapping); the whole buffer on the first read and after
    // a resize or a change of scale. Only these need copying to the screen.
    std::vector<Rect> Damage;
};

// Where a surface's tooltip is, in screen coordinates (logical pixels): the
// control placed it by its own edge rules against the screen the surface was
// told of (Surface::Place).
struct PopupState {
    bool Visible = false;
    int X = 0;
    int Y = 0;
    int WidthPx = 0;
    int HeightPx = 0;
};

class Control;
enum class MouseButton { Left, Right, Middle };

// The frame buffer and input of one control of a surface host (Control::Surface).
// A Surface is a handle: copies name the same surface, which lives as long as
// its control. Once the control is destroyed every call throws Error("the
// control is destroyed"). Input calls deliver what they cause before they
// return, as Host's input calls do; event and message-box handlers may run
// inside them (see Re-entry).
class Surface {
public:
    Surface() = default;
    bool Alive() const;

    // Delivers the pending messages and paints, then hands out the control's
    // pixels with the damage since the last read, which it clears.
    FrameBuffer Read();
    // The control's size in logical pixels (it may change itself, as when
    // a form of another size opens: Read's buffer follows).
    int WidthPx() const;
    int HeightPx() const;
    // Called when the surface has something new to show: a paint is pending
    // or has changed pixels. The application schedules a repaint of its own
    // (QWidget::update, gtk_widget_queue_draw) and calls Read from it. Called
    // inside Tessel's calls, at most once between two reads; it must not call
    // into the host (only schedule). An empty callback unbinds.
    void OnDamage(std::function<void()> callback);

    // Pointer input in surface coordinates (logical pixels, (0, 0) the
    // control's top-left corner). A press captures: the moves and the release
    // that follow reach this control wherever they are, as a real pointer's do.
    void PointerMove(int x, int y);
    void PointerDown(int x, int y, MouseButton button);
    void PointerUp(int x, int y, MouseButton button);
    // The pointer left the surface (and no button holds it).
    void PointerLeave();
    // The modifier keys of later pointer input.
    void SetModifiers(bool shift, bool ctrl);
    // Where the surface's top-left corner is on the screen and how large the
    // screen is (logical pixels): the tooltip is placed against them. Before
    // the first call the surface is at (0, 0) of the screen the host was made
    // with (HostOptions' 1024 x 768 unless it said otherwise).
    void Place(int screenX, int screenY, int screenWidthPx, int screenHeightPx);
    // The device scale, 1 to 4 (a window's device pixel ratio); Error for
    // another value. The frame buffer is scale x the logical size, drawn at
    // that resolution as HostOptions::Scale tells (art for the scale, labels
    // and the tooltip rasterised at scale x their size); input and geometry
    // stay logical. Art is chosen when a bitmap is loaded: set the scale
    // before the toolbar is defined, or art loaded before is enlarged.
    void SetScale(int scale);
    int Scale() const;
    // Where the surface lies on the screen, in logical pixels: a control's
    // where Place put it, a dialog's where it placed itself (see
    // Host::OnDialog).
    Rect Bounds() const;
    // A dialog's caption (UTF-8); "" for a control's surface.
    std::string Title() const;

    // The tooltip as a popup of the application's toolkit. The callback runs
    // when it shows, moves, changes or hides (it must not call into the host,
    // only schedule); ReadPopup hands out its pixels (scaled like Read's) with
    // their damage, an empty buffer while it is hidden.
    void OnPopup(std::function<void(const PopupState& popup)> callback);
    PopupState Popup() const;
    FrameBuffer ReadPopup();

    // The keyboard for this surface's control alone, by the names and rules
    // of Host::Key (Error for another name): the application keeps its own
    // focus chain and the control is one stop on it. True when the key was
    // used; false when it was not: Tab or Shift+Tab leaving the control (the
    // focus is gone from it), Tab into a control with nothing to focus, or a
    // key while the control has no focus. On false the application hands its
    // focus on (Tab, Shift+Tab) or lets the key go to the widget's parent.
    // The ring shows through the surface's damage, as any change does; a
    // pointer press on the surface hides it. Handlers may run inside (Space,
    // Enter).
    bool Key(std::string_view name);
    // The application moved its focus elsewhere: the control's button loses
    // the keyboard focus and its ring.
    void FocusOut();
    // How much of the surface the application shows, from its top-left corner
    // (logical pixels), when it shows less than the whole, as a widget given
    // less room than its toolbar needs does: a button that does not lie
    // wholly inside is out of the keyboard's reach, as a button that does
    // not react is (the application reaches it some other way, as the
    // widgets' overflow button does), and a focused button that a smaller
    // size cuts hands the focus to its neighbour. -1 for a side shows all of
    // it, the default. The pixels and the pointer are not affected. Error
    // for a side below -1.
    void SetVisibleSize(int widthPx, int heightPx);

    struct Impl;
    explicit Surface(std::shared_ptr<Impl> impl) : Data(std::move(impl)) {}

private:
    std::shared_ptr<Impl> Data;
};

// One control on the host's form. A Control is a handle: copies name the same
// control. After Host::Destroy (or the host's end) every call but Alive() and
// Serial() throws Error("the control is destroyed").
class Control {
public:
    Control() = default;
    bool Alive() const;
    int Serial() const;  // creation number within its host, from 1

    // A method by name (in any case) with its arguments; its result, empty
    // for a method without one.
    Value Call(std::string_view method, const Args& args = {});
    // A property by name (in any case).
    Value Get(std::string_view property);
    void Set(std::string_view property, const Value& value);
    // Binds handler to the named event (in any case); an empty handler unbinds.
    void On(std::string_view event, EventHandler handler);

    // The member a name finds, or nothing; Invoke then calls it without a name
    // lookup (what a language binding caches).
    std::optional<Member> Find(std::string_view name);
    enum class Op { Call, Get, Set };
    Value Invoke(const Member& member, Op op, const Args& args);
    // Whether two controls are of one class (same dispatch tables): a binding's
    // cache of Find results may be shared between them.
    const void* ClassKey() const;

    // Writes the persisted properties as a property bag file.
    void Save(const std::string& path);

    // The control's frame buffer and input; Error unless its host is a
    // surface host (HostOptions::Surface).
    tessel::Surface Surface();

    // The accessible view: the open form's buttons in reading order (top to
    // bottom, then left to right), empty while no form is open. Runs no
    // control code and fires nothing.
    std::vector<ButtonInfo> Buttons();
    // Called after a step (a call, input, time) in which the view changed: a
    // form opened, or a button's state, on flag, label, tooltip or position
    // changed. It runs once the control's code has returned and may call
    // into the host. An empty callback unbinds.
    void OnButtonsChanged(std::function<void()> callback);

    struct Impl;
    explicit Control(std::shared_ptr<Impl> impl) : Data(std::move(impl)) {}
    const std::shared_ptr<Impl>& Internal() const { return Data; }
    friend bool operator==(const Control& a, const Control& b) { return a.Data == b.Data; }
    friend bool operator!=(const Control& a, const Control& b) { return !(a == b); }

private:
    std::shared_ptr<Impl> Data;
};

enum class LogLevel { Info, Warning, Error };

// The desktop theme's colours, each 0xRRGGBB, that a control's system colours
// answer from: an OLE_COLOR 0x800000NN (NN the index) is drawn in one of these
// wherever the control or its dialogs translate a colour (BackColor, whose
// stock default is 0x80000005, ForeColor, the border colours, the About box
// and property page). The defaults are Windows' classic scheme, which is what
// a host that sets no palette draws with. Which indexes answer from which role:
//
//   Window         4 (menu), 0, 10, 11       the background of the
//                                            application's windows: the
//                                            widgets' ambient back colour
//                                            (WindowBackColor)
//   WindowText     7 (menu text), 6
//   Base           5 (window: the stock BackColor's default)
//   Text           8 (window text)
//   ButtonFace     15 (button face, 3D face: the dialogs' background)
//   ButtonText     18
//   Highlight      13, 2 (active caption)
//   HighlightText  14, 9 (caption text)
//   Light          20 (button highlight)
//   Mid            22 (3D light)
//   Dark           16 (button shadow), 17 (grey text), 3, 12
//   Shadow         21 (3D dark shadow)
//
// Indexes 1 (the desktop), 19, and the tooltip's 23 and 24 keep their classic
// colours: the tooltip's look is fixed. A field left as it is keeps its
// default.
struct Palette {
    std::uint32_t Window = 0xC0C0C0;
    std::uint32_t WindowText = 0x000000;
    std::uint32_t Base = 0xFFFFFF;
    std::uint32_t Text = 0x000000;
    std::uint32_t ButtonFace = 0xC0C0C0;
    std::uint32_t ButtonText = 0x000000;
    std::uint32_t Highlight = 0x000080;
    std::uint32_t HighlightText = 0xFFFFFF;
    std::uint32_t Light = 0xFFFFFF;
    std::uint32_t Mid = 0xC0C0C0;
    std::uint32_t Dark = 0x808080;
    std::uint32_t Shadow = 0x000000;
};
bool operator==(const Palette& a, const Palette& b);
inline bool operator!=(const Palette& a, const Palette& b) { return !(a == b); }

// The system colour (an OLE_COLOR) that answers the palette's Window role:
// what the toolkit widgets give as the ambient back colour, so that a toolbar
// whose BackColor the program leaves alone shows its window's background and
// follows its theme.
constexpr std::uint32_t WindowBackColor = 0x80000004u;

struct HostOptions {
    // A surface host (see Three kinds of host): nothing of Tessel's shows on
    // screen; time is the monotonic clock, which the application's loop
    // drives through NextTimerDueMs and RunTimers; message boxes go to
    // OnMessageBox's handler (unanswered, they close at once as headless).
    // Headless and Scale are not looked at; the screen is what the surfaces
    // say (Surface::Place).
    bool Surface = false;
    // Headless: a virtual screen and a clock that only Wait moves; nothing is
    // shown. Desktop: real windows through SDL2 on the display of $DISPLAY or
    // $WAYLAND_DISPLAY, real pointer and real time; Host's constructor throws
    // Error when no desktop can be had.
    bool Headless = true;
    // Headless only (the desktop brings its own): each side 1 to 32767 pixels
    // and at most 67108864 (2^26) pixels in all, 8192 x 8192 say; Host's
    // constructor throws Error for a screen outside that.
    int ScreenWidthPx = 1024;
    int ScreenHeightPx = 768;
    int DepthBits = 32;  // 32, or 8 for a palette screen
    // Drive letters ('C') mapped to folders, for bitmap names such as "C:\art\play.bmp".
    std::vector<std::pair<char, std::string>> Drives;
    // The device scale: how many device pixels a logical pixel spans across
    // and down, 1 to 4; 0, the default, is 2 on a desktop whose display
    // reports 144 dpi or more, else 1 (headless, 0 counts as 1). The form,
    // its controls, the tooltip, message boxes and dialogs are drawn at scale
    // x their size, at that resolution: art named NAME.bmp comes from
    // NAME@2x.bmp (@3x, @4x) when the bundle, the folder or the module holds
    // one of exactly scale x its size, else it is enlarged pixel for pixel;
    // labels and tooltips are rasterised at scale x their size; lines, borders
    // and offsets are scale device pixels wide. Geometry stays logical: the
    // controls, their sizes and hit tests, the pointer's coordinates (mapped
    // back), the screen's size (on the desktop the real one divided by the
    // scale), Pixel (the device pixel at the logical pixel's top-left corner)
    // and everything a script sees. Snapshot writes the device image. Host's
    // constructor throws Error for another value.
    int Scale = 0;
    // The form's title until PlaceForm or SetFormTitle gives one; "" for "Tessel".
    std::string Title;
    // The registry file that ProgIds are looked up in (and `tessel register`
    // writes); "" for $TESSEL_REGISTRY, else ~/.local/share/tessel/registry.reg.
    std::string RegistryPath;
    // The major version of the header the program was built with; leave it.
    int HeaderVersionMajor = TESSEL_VERSION_MAJOR;
};

struct ControlOptions {
    int X = 0;  // in the form's client area (a surface host: not looked at,
    int Y = 0;  // the control fills its own surface)
    int WidthPx = -1;  // -1: the control's own extent
    int HeightPx = -1;
    bool UserMode = true;  // false: design mode
    std::string PropsPath;  // a property bag file to load; "" for the defaults
    // The module to create the control from: ProgId names a class registered
    // with `tessel register` (its module is found through the registry); else
    // ModulePath names a module file; with neither, the TESSEL.OCX that this
    // library was built or installed with.
    std::string ProgId;
    std::string ModulePath;
};

// An enumeration of the control's type library, with its constants in order.
struct Enumeration {
    std::string Name;
    std::vector<std::pair<std::string, std::int32_t>> Constants;
};

class Host {
public:
    explicit Host(const HostOptions& options = {});
    // Destroys every control (their modules are released and unloaded when they
    // allow it), the form and every object the host made.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool Headless() const;
    // The screen's size: the virtual one headless, the real one on the desktop.
    int ScreenWidthPx() const;
    int ScreenHeightPx() const;

    // Places the form (screen coordinates) and sets its title (an empty title
    // keeps the one it has).
    //
    // A form that is never placed is, headless, at (0, 0) and as large as the
    // screen, so that screen and form coordinates agree. On the desktop it fits
    // its controls: its client area is the bounding box of their rectangles
    // (at least 1 x 1), the box's corner at the client area's corner and the
    // controls keeping their places relative to one another, and the desktop
    // puts the window where it puts new windows. It fits again whenever a
    // control is made or destroyed outside Run, and when Run starts (a control
    // may have changed its own size); not while Run runs. PlaceForm ends the
    // fitting and puts the controls back at the positions they were made at.
    void PlaceForm(int x, int y, int widthPx, int heightPx, std::string_view title = {});
    // Sets the form's title alone; the form stays fitted (or placed) as it is.
    void SetFormTitle(std::string_view title);
    // The scale in effect, 1 to 4 (see HostOptions::Scale).
    int Scale() const;
    // Whether the form's window still exists (a desktop user may close it).
    bool FormAlive() const;

    // A new control on the form, made by its module's class factory. The module
    // is loaded on first use and shared by the controls made from it.
    Control CreateControl(const ControlOptions& options);
    // Destroys the control now, or, inside its own event, once its code returns.
    void Destroy(Control& control);

    // Delivers the pending messages and paints. Every call below does this
    // before and after its own step, so the screen is up to date when it returns.
    void Idle();
    // Moves the pointer to a screen point; the window under it gets the move.
    void Move(int x, int y);
    void Down(MouseButton button = MouseButton::Left);
    void Up(MouseButton button = MouseButton::Left);
    // A move, a left press and a left release at a screen point.
    void Click(int x, int y);
    // The modifier keys of later mouse messages.
    void Keys(bool shift, bool ctrl);
    // A key for the keyboard focus, by name: "Tab", "Shift+Tab", "Left",
    // "Right", "Up", "Down", "Home", "End", "Space", "Enter", "Escape"; Error
    // for another name. The focus moves among the reacting buttons of the
    // controls' open forms, the controls in the order they were made:
    //   Tab        enters the next control at its first reacting button in
    //              reading order (or, when that is a radio button, at its
    //              group's member that is on); from the last control it leaves
    //              the toolbars (no focus). Shift+Tab the reverse.
    //   Left Up    the previous reacting button of the control; Right Down
    //              the next; Home End the first and the last (no wrapping).
    //   Space Enter  clicks the focused button through PressButton, with the
    //              events, toggling and radio processing of a script's click.
    //   Escape     hides the focus ring; the focus stays.
    // While the focus came by keyboard, a one-pixel dotted ring one pixel
    // inside the focused button shows over the control's pixels (black or
    // white, whichever contrasts with each pixel beneath); a pointer press
    // hides it. Opening another form moves the focus to that form's entry
    // button. Handlers may run inside (Space, Enter).
    void Key(std::string_view name);
    // Where the keyboard focus is: the control, its button's name and whether
    // the ring shows; nothing when no button has the focus.
    struct KeyboardFocus {
        Control FocusControl;
        std::string Button;
        bool RingVisible = false;
    };
    std::optional<KeyboardFocus> Focus();
    // Lets time pass, delivering each timer tick that falls due, in order
    // (headless; on the desktop time passes by itself and this only pumps).
    void Wait(std::uint32_t ms);
    std::uint64_t NowMs() const;

    // The desktop's event loop: runs until the form is closed, Quit() is called,
    // Interrupt() is called or a handler throws (rethrown here). Headless it
    // returns at once.
    void Run();
    void Quit();
    // Makes Run return soon without closing the form or asking to quit, so that
    // Run may be called again; the one call that may come from any thread (a
    // file watcher, say). Called outside Run, it makes the next Run return at
    // once. A message box or dialog open at the time (or opened before Run
    // returns) closes as if answered OK, since Run cannot return past it.
    void Interrupt();

    // The colour shown at a screen point, as 0x00BBGGRR, after composition
    // (form, controls, tooltips); nothing outside the screen.
    std::optional<std::uint32_t> Pixel(int x, int y);
    // Writes the screen as a PNG file: the device image, Scale() x the
    // screen's size, as the screen's device pixels show it.
    void Snapshot(const std::string& path);
    // Writes the screen as a PNG file of scale x the screen's size (1 to 4):
    // at Scale() the device image itself, at any other scale that image
    // resampled, each pixel taking the device pixel under its centre (so a
    // host at scale 1 written at 2 has each pixel repeated 2 x 2 times).
    void Snapshot(const std::string& path, int scale);

    // The files that the controls opened for reading since the host was made
    // or this was last called (bitmaps, strips, wallpapers, bundles), as the
    // paths they resolved to on disk, each once, oldest first: what a host
    // watches to reload its toolbar.
    std::vector<std::string> TakeOpenedFiles();

    // The texts of the message boxes shown so far, oldest first. Only the
    // latest are kept, so that a host that runs for hours does not grow: at
    // most 1000 texts, and no more of them than fit in 256 KiB together (the
    // newest is kept whatever its length); the oldest go first. A reader that
    // reads the list at least every thousand boxes sees each; one that wants
    // every box of a long run takes them from OnMessageBox or OnLog.
    std::vector<std::string> Messages() const;
    // Surface hosts: the application's loop drives time with these. The time
    // (on NowMs's clock, the monotonic clock) at which the earliest timer
    // falls due, or nothing when no timer runs; the application calls
    // RunTimers then. Nothing polls: with no timer and no input Tessel does
    // no work at all.
    std::optional<std::uint64_t> NextTimerDueMs() const;
    // Delivers every timer tick due by now, in order, with what they cause.
    void RunTimers();
    // Called when NextTimerDueMs changes (a timer started, stopped or ran), so
    // that the application moves its own single-shot timer; it must not call
    // into the host. An empty callback unbinds.
    void OnTimersChanged(std::function<void()> callback);

    // Where the host's messages go: each message box's text (Info), each
    // error a control reports and each warning of the host, with a level. With
    // no callback they go to standard error as today. An empty callback
    // restores that.
    void OnLog(std::function<void(LogLevel level, const std::string& text)> callback);

    // Ends the host now, as the destructor does: destroys every control, frees
    // every object and unloads the modules. Every later call that needs the
    // host's windows, input, time or controls throws Error("the host is shut
    // down") (its controls and surfaces throw as destroyed ones do); the few
    // that only report (Headless, Messages, Resources ...) answer for a host
    // with nothing left. A new Host may then be made. Calling it again does
    // nothing; inside a handler it throws Error and nothing happens.
    void Shutdown();

    // The colours that system colours answer from (see Palette), for the
    // whole process. Every control's window is repainted at once, so what is
    // translated as it paints (the back colour of a control with no form
    // open, a dialog) shows the new colours at the next pump; what a control
    // composed once from them (the background behind a form's buttons, built
    // when the toolbar is defined) keeps the old ones until the toolbar is
    // defined again. Error, and nothing changes, when a field is above
    // 0xFFFFFF. The palette goes back to its defaults when the host ends.
    void SetPalette(const tessel::Palette& palette);
    tessel::Palette GetPalette() const;
    // The container's ambient back colour: the BackColor that a control made
    // after this call starts from when its property file sets none (an
    // OLE_COLOR: 0x00BBGGRR, or a system colour 0x80000000 to 0x80000018).
    // 0x80000005 (the palette's Base, white by default) unless set; the
    // widgets set WindowBackColor before their first control. Controls made
    // before keep the BackColor they have. Error for another value.
    void SetAmbientBackColor(std::uint32_t color);
    std::uint32_t AmbientBackColor() const;

    // Runs while a box is open; returning true answers it. With no handler, or
    // one that returns false, a headless box is closed at once and a desktop box
    // is a real window that the user closes. Every box is printed to standard
    // error as "message box: TEXT" unless quiet is set.
    void OnMessageBox(std::function<bool(const std::string& text)> handler, bool quiet = false);
    // Surface hosts: Tessel's own dialogs as surfaces, for an application
    // that shows them in windows of its own. With a callback, a message box
    // that no OnMessageBox handler answered opens as a dialog drawn by Tessel
    // (its text above an OK button, captioned "Tessel"), as the About box and
    // a property page do; the callback gets each one as a Surface of its own
    // (Read, the pointer input, Bounds: where it placed itself, centred on the
    // screen; Title: its caption). The callback runs inside the call that
    // opened the dialog, which returns once the dialog is closed: the callback
    // shows the surface, runs the application's own loop until the dialog's
    // OK button was clicked through the surface's pointer input (the surface
    // is then no longer Alive(), and its damage callback, if bound, says so)
    // and returns; a dialog still open when it returns closes as cancelled
    // (a message box as OK). Handlers may run inside, as in the message-box
    // handler. Error unless a surface host. An empty callback unbinds: boxes
    // close at once again, and dialogs as headless.
    void OnDialog(std::function<void(Surface dialog)> callback);

    // Objects for the control's bitmap and palette methods. The host owns what
    // it makes here and frees what is left when it ends. All throw Error for a
    // file they cannot use.
    Picture LoadPicture(const std::string& path);     // for CustomBitmap
    std::uint32_t LoadBitmap(const std::string& path);  // for SetCustomBitmapHandle
    // false for a handle that is not a live object.
    bool DeleteObject(std::uint32_t handle);
    std::uint32_t CreatePalette(const std::vector<std::uint32_t>& colors);  // 0x00BBGGRR each, 1 to 256
    // A folder of NAME.bmp files as a module instance, for hInstanceBitmapResource.
    std::uint32_t LoadModule(const std::string& folder);

    // The enumerations of a module's type library (the default module unless
    // options name another).
    std::vector<Enumeration> Enumerations(const ControlOptions& module = {});

    // What is alive, to show that nothing leaks: this host's controls, the
    // process's automation objects and graphics objects.
    struct ResourceCounts {
        std::size_t Controls = 0;
        long Objects = 0;
        std::size_t GdiObjects = 0;
    };
    ResourceCounts Resources() const;

    struct Impl;
    Impl& Internal() { return *Data; }

private:
    std::unique_ptr<Impl> Data;
};

// The module file that this library was built or installed with.
std::string DefaultModulePath();
// Host::Enumerations without a host: the enumerations of a module's type library.
std::vector<Enumeration> ModuleEnumerations(const ControlOptions& module = {});
// Loads a module file as a container does and runs its DllRegisterServer
// (register = true) or DllUnregisterServer; the status it returns (0 on
// success, 0x80040200 or 0x80040201 for a failed step). Error when the file
// cannot be loaded or lacks the entry point.
std::int32_t RegisterModule(const std::string& path, bool registering);
// The type library of a module file, printed as ODL.
std::string TypeLibraryOdl(const std::string& modulePath);

}  // namespace tessel
