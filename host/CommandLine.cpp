/*
 * Turns the arguments of tessel run into a RunOptions and holds the usage texts of the command
 * line. ParseRunOptions walks the arguments from left to right until it meets the script,
 * splitting each option at its equals sign and checking its value at once; the screen size goes
 * through ParseScreenSize, which reads both numbers with ParsePositive. What follows the script is
 * handed on unread as the script's own arguments. The help functions are independent of the
 * parser, so a changed option or range has to be edited in both places.
 */
#include "host/CommandLine.h"

#include <cctype>
#include <charconv>

namespace host {

namespace {

// Accepts a plain decimal number from 1 to 32767 that fills the whole text, and leaves *value
// alone otherwise. from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail.
bool ParsePositive(std::string_view text, int* value) {
    int parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The end test refuses trailing characters: "10px" parses as 10 but stops at the "p". Empty
    // text and a number too large for int arrive as an error code in ec, and "-3" parses but falls
    // to the lower bound.
    if (ec != std::errc() || end != text.data() + text.size() || parsed < 1 || parsed > 32767) return false;
    *value = parsed;
    return true;
}

// Splits "--name=value" into name and value; a bare "--name" has no value.
std::pair<std::string, std::optional<std::string>> SplitOption(const std::string& arg) {
    // Only the first equals sign splits, so a value may hold more of them: "--drive=C=/srv/art"
    // gives "--drive" and "C=/srv/art".
    std::size_t eq = arg.find('=');
    // No value is kept distinct from an empty one: "--png" yields nullopt here, while "--png="
    // yields an empty string.
    if (eq == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

// Reads "1024x768" as 1024 and 768, with either case of the letter between them. The outputs are
// written only after both halves have parsed, so a failure leaves the caller's size as it was.
bool ParseScreenSize(const std::string& text, int* widthPx, int* heightPx) {
    std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0;
    int h = 0;
    if (!ParsePositive(std::string_view(text).substr(0, x), &w)) return false;
    // When the text ends with the letter, x + 1 equals its length, which substr allows; the empty
    // rest then fails in ParsePositive. A third part fails too, since "20x30" is not a whole
    // number.
    if (!ParsePositive(std::string_view(text).substr(x + 1), &h)) return false;
    *widthPx = w;
    *heightPx = h;
    return true;
}

// Returns nullopt with *error filled on the first bad argument; error must point to a string, as
// it is written through without a test, and it is untouched on success. A repeated option
// overwrites the earlier one, except that each --drive adds an entry. Combinations are not judged
// here: --watch together with --headless parses.
std::optional<RunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error) {
    RunOptions options;
    // Declared outside the loop because its final position marks the script, and because the value
    // lambda moves it past an argument it consumes.
    std::size_t i = 0;
    auto fail = [error](std::string message) -> std::optional<RunOptions> {
        *error = std::move(message);
        return std::nullopt;
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested before the option split, where "--" would count as an unknown option. Stepping
        // past it lets a script whose name begins with a dash be run.
        if (arg == "--") {
            ++i;
            break;
        }
        // An empty argument or a lone "-" also ends the options and is taken as the script's path.
        if (arg.size() < 2 || arg[0] != '-') break;  // the script
        // The pair needs a name of its own: the two references below point into it and are used
        // for the rest of the pass.
        const auto split = SplitOption(arg);
        const std::string& name = split.first;
        const std::optional<std::string>& inlineValue = split.second;
        // Options that take a value accept it as the next argument or after '='.
        auto value = [&](std::string* out) -> bool {
            // An inline value wins even when empty, and the next argument is then left for the
            // loop.
            if (inlineValue) {
                *out = *inlineValue;
                return true;
            }
            // The next argument is taken whatever it looks like: in "--png --trace" the file is
            // named "--trace".
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (name == "-h" || name == "--help") {
            options.HelpAsked = true;
            // Leaves at once, so later arguments go unchecked and ScriptPath is not set; a caller
            // has to look at HelpAsked before using it. A bad option ahead of --help still fails
            // first.
            return options;
        } else if (name == "--headless" && !inlineValue) {
            // A flag written with a value, such as "--headless=1", does not match its branch and
            // ends in the unknown option error.
            options.Backend = BackendChoice::Headless;
        } else if (name == "--trace" && !inlineValue) {
            options.Trace = true;
        } else if (name == "--screen") {
            if (!value(&v)) return fail("--screen needs a size WxH");
            if (!ParseScreenSize(v, &options.ScreenWidthPx, &options.ScreenHeightPx))
                return fail("bad screen size '" + v + "' (expected WxH, e.g. 1024x768)");
        } else if (name == "--depth") {
            if (!value(&v)) return fail("--depth needs 32 or 8");
            if (v == "32") options.DepthBits = 32;
            else if (v == "8") options.DepthBits = 8;
            else return fail("bad depth '" + v + "' (expected 32 or 8)");
        } else if (name == "--drive") {
            if (!value(&v)) return fail("--drive needs X=DIR");
            // The length test comes first because it guards the two indexes after it; three
            // characters is the least that holds a letter, the equals sign and a folder. The cast
            // keeps isalpha defined for bytes above 127.
            if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0])))
                return fail("bad drive '" + v + "' (expected a letter, '=' and a folder, e.g. C=/srv/art)");
            // The letter is stored in upper case: "c=/srv/art" becomes 'C' with "/srv/art". The
            // folder is not checked for existence here.
            options.Drives.emplace_back(char(std::toupper(static_cast<unsigned char>(v[0]))), v.substr(2));
        } else if (name == "--scale") {
            if (!value(&v)) return fail("--scale needs 1, 2, 3, 4 or auto");
            // Scale 0 stands for auto, which a user cannot ask for as a digit, since "0" is
            // refused below.
            if (v == "auto") options.Scale = 0;
            else if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') options.Scale = v[0] - '0';
            else return fail("bad scale '" + v + "' (expected 1 to 4 or auto)");
        } else if (name == "--watch" && !inlineValue) {
            options.Watch = true;
        } else if (name == "--png") {
            if (!value(&v) || v.empty()) return fail("--png needs a file name");
            options.PngPath = v;
        } else {
            return fail("unknown option '" + arg + "' (see tessel run --help)");
        }
    }
    // Reached with nothing left when every argument was an option, or when "--" came last.
    if (i >= args.size()) return fail("no script given (see tessel run --help)");
    options.ScriptPath = args[i++];
    // i already stands past the script here. For "--trace a.lua --depth 8" the script is "a.lua"
    // and its arguments are "--depth" and "8", although --depth is also an option of run.
    options.ScriptArgs.assign(args.begin() + std::ptrdiff_t(i), args.end());
    return options;
}

const char* MainHelpText() {
    // The raw literal starts right after its parenthesis, so no blank line leads the text, and it
    // ends at the first closing parenthesis followed by a double quote; the text itself must not
    // contain that pair.
    return R"(usage: tessel COMMAND [ARGS...]

Runs Tessel toolbar scripts, packs bitmap bundles and registers the module.

commands:
  run [OPTIONS] SCRIPT.lua [ARGS...]   run a toolbar script (see tessel run --help)
  bundle create OUT FILE...            pack bitmaps (BMP or PNG) into a bundle file
  bundle list FILE                     show a bundle's entries, or what is wrong with it
  strip [OPTIONS] OUT.bmp FRAME...     stack PNG or BMP frames into a strip, keeping their
                                       alpha, with a mask (see tessel strip --help)
  check [--strict] SCRIPT.lua [ARGS...]
                                       run a script headless, confined, and list what
                                       looks wrong, by file and line (see tessel check --help)
  preview SCRIPT.lua [ARGS...] --png SHEET.png
                                       draw every form, button and look on one sheet
                                       (see tessel preview --help)
  register [MODULE]                    register the module's classes and type library
                                       (MODULE: the module file, by default the
                                       TESSEL.OCX installed with the program)
  unregister [MODULE]                  remove the module's registration
  typelib                              print the module's type library as ODL
  --version                            print the program's version
  --help, -h                           show this text

The guide and the reference are docs/guide.md and docs/reference.md.
The registry is the file $TESSEL_REGISTRY, else ~/.local/share/tessel/registry.reg.
Exit status: 0 success, 1 a failure while running (for register and unregister:
the module could not be loaded), 2 a bad command line; register and unregister
also give 3 when the type library step fails and 4 when the class step fails.
)";
}

// Returns a string literal, which lives as long as the program and must not be freed. The ranges
// quoted for --depth and --scale repeat the tests in ParseRunOptions.
const char* RunHelpText() {
    return R"(usage: tessel run [--headless] [--trace] [--screen WxH] [--depth 32|8]
                  [--drive X=DIR] [--scale N|auto] [--watch] [--png FILE]
                  SCRIPT.lua [ARGS...]

Runs a Lua 5.4 toolbar script against live Tessel controls. The script's
arguments are in the global table arg (arg[0] the script, arg[1] the first
argument) and in '...'.

options:
  --headless      no windows on the desktop: a virtual screen and a virtual clock
                  that only host.wait moves (the default when no display is
                  reachable). With a display (X11 or Wayland) the form is a real
                  window on the real clock, the script sets the toolbar up, and
                  the run goes on until the window is closed or host.quit()
  --trace         print every error the controls report to standard error as
                  it happens, with the member that raised it, also those that
                  the one-message latch keeps from a message box (the same as
                  TESSEL_TRACE=1 in the environment)
  --screen WxH    the screen's size in pixels (default 1024x768; on the desktop
                  the real display's size)
  --depth 32|8    bits per pixel of the screen; 8 emulates a palette display
                  (default 32)
  --drive X=DIR   paths that begin with the drive X: name the folder DIR
                  (may be given once for each drive)
  --scale N|auto  draw the toolbar at N device pixels a pixel (1 to 4), for
                  dense screens: NAME@Nx.bmp art when it is there (exactly N
                  times NAME.bmp's size), else the art enlarged; labels and
                  tooltips rasterised at N times their size; lines and
                  borders N device pixels wide. The script still sees
                  unscaled pixels. auto (the default): 2 on a display of 144
                  dpi or more, else 1. --png and host.snapshot write the
                  device pixels (N times the screen's size)
  --watch         on the desktop: when the script or a file the toolbar was
                  made from (strips, wallpaper, bundle) changes, run the script
                  again from scratch in the same window. An error (in the
                  script or in a handler) shows in the window's title and
                  here, and the last good toolbar stays; a message box still
                  open when the script changes closes by itself
  --png FILE      when the script has ended, write the screen to FILE as PNG
                  (headless runs)
  --help, -h      show this text

The script sees two globals:
  host.control{ x=, y=, width=, height=, user_mode=true, props=PATH, progid=NAME,
                module=FILE }
                  a new control on the form, made by the module that the
                  registry names for progid, or the module file FILE, or by
                  default the TESSEL.OCX installed with the program; methods c:Name(...), properties
                  c.Name, events c.ButtonPress = function(ButtonName, ButtonIndex)
                  ... end (names in any case)
  host.destroy(c), host.save(c, PATH)       destroy a control; save its properties
  host.form{ x=, y=, width=, height=, title= }   place the host's window; with
                  title alone, only its title. On the desktop a form that is not
                  placed fits its controls; its title is the script's file name
  host.move(x, y), host.down(b), host.up(b), host.click(x, y), host.keys{ shift=, ctrl= }
                  pointer input at screen points; b is "left", "right" or "middle"
  host.key(NAME), host.focus()              a key for the keyboard focus ("Tab",
                  "Shift+Tab", "Left", "Right", "Up", "Down", "Home", "End",
                  "Space", "Enter", "Escape"); the focused button's name and
                  whether its ring shows, or nil
  host.wait(ms), host.idle()                let time pass; deliver pending messages
  host.pixel(x, y), host.snapshot(PATH)     read the screen (0x00BBGGRR); write a PNG
  host.messages(), host.on_message_box = function(text) ... end
                  the texts of the boxes shown, oldest first (the latest 1000
                  at most); a function run while each box is open
  host.load_picture(PATH), host.load_bitmap(PATH), host.delete_object(h),
  host.create_palette{ {r, g, b}, ... }, host.load_module(DIR)
  host.quit()                               end the run after the current step
  tessel.LabelAlignHorzCenter, ...          the type library's enumeration constants

A Lua error, in the script or in an event handler, ends the run with status 1.
Exit status: 0 success, 1 a script error, 2 a bad command line or a missing script.
)";
}

const char* BundleHelpText() {
    return R"(usage: tessel bundle create OUT FILE...
       tessel bundle list FILE

create  packs the bitmap files into the bundle OUT; each entry is named after
        its file (at most 39 bytes, e.g. play.bmp), in the order given; a PNG
        file is stored as a BMP laid over white, named with ".bmp" for ".png"
list    prints each entry's name, size and offset, or what is wrong with FILE
)";
}

}  // namespace host
