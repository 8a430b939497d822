// Under the sanitizers this test program is not leak-checked: the X11 and
// session-bus libraries that SDL loads (and partly unloads again) keep
// allocations for the process's life, with no module left to name in a
// suppression. The window layer and the control are leak-checked by every
// other test program, and the scripts these tests run are leak-checked
// headless by the host's tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
