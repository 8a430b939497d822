/*
 * Sets up a control through calls by property and method name, and turns its events into lines of
 * text. BuildToolbar's steps run in order and stop at the first failure, as ok then stays false.
 * RecordEvents hooks one callback, Record, to all its events; it appends to the caller's vector,
 * which must outlive the last event.
 */
#include "Toolbar.h"

namespace gtk_test {

namespace {

// The arguments are held here by value until the call returns; an empty list passes a count of 0.
// The null last argument means that only the status comes back.
int Call(tessel_control* control, const char* method, std::vector<tessel_value> args) {
    return tessel_call(control, method, args.data(), int(args.size()), nullptr);
}

// Adds the first argument if it is a string and the third if it is an integer: "Open" first and 2
// third give "ButtonMouseMove Open 2". Arguments of other kinds are left out, so the line can be
// the bare event name.
int Record(void* user, const char* event, const tessel_value* args, int nargs) {
    std::string line = event;
    if (nargs > 0 && args[0].kind == TESSEL_STRING) line += std::string(" ") + args[0].string;
    // ButtonMouseMove's and ButtonPress2's Flags: the buttons held, the keys.
    if (nargs > 2 && args[2].kind == TESSEL_INTEGER) line += " " + std::to_string(args[2].integer);
    static_cast<std::vector<std::string>*>(user)->push_back(line);
    return 0;
}

}  // namespace

bool BuildToolbar(tessel_control* control, const std::string& artDir) {
    const tessel_value path = tessel_string(artDir.c_str());
    const tessel_value back = tessel_integer(0x5A4A3C);
    const tessel_value on = tessel_boolean(1);
    bool ok = tessel_set(control, "BitmapPath", &path) == TESSEL_OK &&
              tessel_set(control, "BackColor", &back) == TESSEL_OK &&
              tessel_set(control, "ShowToolTip", &on) == TESSEL_OK;
    ok = ok && Call(control, "ResetControl", {}) == TESSEL_OK;  // composes the background anew, in BackColor
    ok = ok && Call(control, "StartForm", {tessel_string("Main")}) == TESSEL_OK;
    // The last two numbers are the button's left and top. With a 36 x 30 button, (4, 5) puts the
    // centre at (4 + 18, 5 + 15) = (22, 20), which is OpenX and OpenY; moving a button means
    // changing those constants too.
    ok = ok && Call(control, "AddButton", {tessel_string("Open"), tessel_string("2,viewer_open.bmp,4,5")}) == TESSEL_OK;
    ok = ok && Call(control, "SetButtonToolTip", {tessel_string("Open"), tessel_string("Open an image")}) == TESSEL_OK;
    ok = ok && Call(control, "AddButton", {tessel_string("Fit"), tessel_string("2,viewer_fit.bmp,44,5")}) == TESSEL_OK;
    ok = ok && Call(control, "SetButtonToolTip", {tessel_string("Fit"), tessel_string("Fit")}) == TESSEL_OK;
    ok = ok && Call(control, "EndForm", {}) == TESSEL_OK;
    ok = ok && Call(control, "OpenForm", {tessel_string("Main")}) == TESSEL_OK;
    return ok;
}

// BuildToolbar adds no button called Nothing. The status is handed on unchanged, and Play counts a
// "box" step as played only when it is TESSEL_OK.
int FailingCall(tessel_control* control) {
    return Call(control, "SetButtonToolTip", {tessel_string("Nothing"), tessel_string("tip")});
}

void RecordEvents(tessel_control* control, std::vector<std::string>* events) {
    for (const char* name : {"ButtonDown", "ButtonUp", "ButtonMouseMove", "ButtonPress", "ButtonGotFocus",
                             "ButtonLostFocus", "ButtonPress2"})
        tessel_on(control, name, Record, events);
}

}  // namespace gtk_test
