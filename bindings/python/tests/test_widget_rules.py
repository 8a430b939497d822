"""The rules every Python widget shares, without a toolkit: what the
overflow cuts for a width, what its menu lists, what screen readers hear,
and what the keyboard and the pointer are told on a surface of a narrow
widget."""
from __future__ import annotations

import unittest

import tessel
from tessel import _toolbar, _widgethost


def button(name: str, x: int, width: int = 20, kind: str = "push", state: int = 0, label: str = "",
           tooltip: str = "", on: bool = False, group: int = 0, reacts: bool = True) -> tessel.Button:
    return tessel.Button(name=name, kind=kind, state=state, on=on, group=group, rect=(x, 4, width, 20), label=label,
                         tooltip=tooltip, reacts=reacts)


# Four buttons: A 0-20, B 30-50, C 40-70 (overlapping B), D 80-100.
ROW = [button("A", 0), button("B", 30), button("C", 40, 30), button("D", 80)]


class Rules(unittest.TestCase):
    def test_the_visible_width_cuts_no_button_in_half(self) -> None:
        cases = [
            # widget width, overflow button width, visible width, cut
            (100, 10, -1, []),              # everything fits wholly
            (95, 10, 80, ["D"]),            # 85 is inside D: back to its left
            (75, 10, 30, ["B", "C", "D"]),  # 65 inside C, then 40 inside B: back to B's left
            (55, 10, 30, ["B", "C", "D"]),
            (25, 10, 0, ["A", "B", "C", "D"]),   # 15 inside A
            (5, 10, 0, ["A", "B", "C", "D"]),    # narrower than the overflow button
        ]
        for width, overflow, visible, cut in cases:
            with self.subTest(width=width):
                got, cut_buttons = _toolbar.fit(ROW, width, overflow)
                self.assertEqual((got, [b.name for b in cut_buttons]), (visible, cut))

    def test_hidden_buttons_neither_cut_nor_listed(self) -> None:
        row = ROW[:3] + [button("D", 80, state=3)]
        self.assertEqual(_toolbar.fit(row, 75, 0)[0], -1)  # D, hidden, does not need the room
        visible, cut = _toolbar.fit(row, 60, 10)
        self.assertEqual([b.name for b in cut], ["B", "C"])

    def test_names_and_menu_items(self) -> None:
        cases = [
            # label, tooltip, spoken name, description
            ("Bold", "Makes it bold", "Bold", "Makes it bold"),
            ("", "Cut the selection", "Cut the selection", ""),  # never the same text twice
            ("Save", "Save", "Save", ""),
            ("", "", "X", ""),
        ]
        for label, tooltip, name, description in cases:
            with self.subTest(label=label, tooltip=tooltip):
                b = button("X", 0, label=label, tooltip=tooltip)
                self.assertEqual((_toolbar.spoken_name(b), _toolbar.spoken_description(b)), (name, description))
        item = _toolbar.MenuItem(button("L", 0, kind="radio", group=2, on=True, reacts=False, tooltip="Left"))
        self.assertEqual((item.text, item.checkable, item.checked, item.enabled, item.group),
                         ("Left", True, True, False, 2))
        self.assertEqual(_toolbar.MenuItem(button("T", 0, kind="toggle")).group, 0)


class ManualLoop(_widgethost.Loop):
    """A loop without a toolkit: what is asked of it is kept, and runs when the test says."""

    name = "the test's loop"

    def __init__(self) -> None:
        self.soon: list = []
        self.errors: list = []

    def call_soon(self, callback) -> None:
        self.soon.append(callback)

    def start_timer(self, delay_ms: int, callback) -> None:
        pass

    def stop_timer(self) -> None:
        pass

    def message_box(self, text: str, owner) -> None:
        pass

    def palette(self) -> tessel.Palette:
        return tessel.Palette(window=0x303030)

    def report(self, error: BaseException, owner) -> None:
        self.errors.append(error)


class NarrowWidget(unittest.TestCase):
    """A toolbar 110 wide in a narrow widget, on the shared widget host."""

    def setUp(self) -> None:
        self.loop = ManualLoop()
        self.whost = _widgethost.WidgetHost(self.loop)
        self.addCleanup(self.whost.close)
        self.toolbar = _toolbar.Toolbar(self.whost, _toolbar.View(), {"width": 110, "height": 30})
        c = self.toolbar.control
        c.StartForm("Main")
        for name, x in (("A", 0), ("B", 30), ("D", 80)):
            c.AddButton(name, f"0,,{x},4,20,20")
        c.EndForm()
        c.OpenForm("Main")
        self.toolbar.buttons = c.buttons()
        self.c = c
        self.pressed: list = []
        c.ButtonPress = lambda name, index: self.pressed.append(name)

    def test_the_host_takes_the_loops_colours(self) -> None:
        self.assertEqual(self.whost.host.palette(), tessel.Palette(window=0x303030))
        self.assertEqual(self.c.BackColor, tessel.WINDOW_BACK_COLOR)

    def test_the_keyboard_skips_what_is_cut_or_clipped(self) -> None:
        for overflow in (True, False):
            with self.subTest(overflow=overflow):
                self.toolbar.overflow = overflow
                self.toolbar.fit(60, 10, 110)  # the overflow shows up to 50; clipped, the widget shows 60
                self.assertTrue(self.toolbar.key("Tab"))
                self.toolbar.key("End")
                self.assertEqual(self.toolbar.focused_button(), "B")
                self.toolbar.focus_out()
        self.toolbar.fit(200, 10, 110)
        self.assertEqual(self.toolbar.visible_told, -1)

    def test_menu_presses_only_what_is_still_cut_and_reacts(self) -> None:
        self.toolbar.fit(60, 10, 110)
        self.assertEqual([i.name for i in self.toolbar.menu_items()], ["D"])
        self.toolbar.press_cut("D")
        self.toolbar.press_cut("A")  # in view: the menu's item is stale
        self.c.SetButtonState("D", 1, True)
        self.toolbar.buttons = self.c.buttons()
        self.toolbar.press_cut("D")  # stopped reacting
        self.assertEqual(self.pressed, ["D"])

    def test_beyond_the_visible_width_the_pointer_is_on_no_button(self) -> None:
        self.toolbar.fit(95, 10, 110)  # shows up to 80: D is cut
        self.toolbar.pointer_move(85, 10)  # over the overflow button: not the toolbar's
        self.assertIsNone(self.toolbar.moved_to)
        self.toolbar.pointer_move(35, 10)
        self.toolbar.pointer_down(35, 10, "left")
        self.toolbar.pointer_up(85, 10, "left")
        self.assertEqual(self.pressed, [])

    def test_a_handlers_exception_goes_to_the_loop_and_the_next_input_works(self) -> None:
        def fails(name: str, index: str) -> None:
            raise RuntimeError("the handler fails")

        self.c.ButtonPress = fails
        self.toolbar.pointer_move(35, 10)
        self.toolbar.pointer_down(35, 10, "left")
        self.toolbar.pointer_up(35, 10, "left")
        self.assertEqual([str(e) for e in self.loop.errors], ["the handler fails"])
        self.c.ButtonPress = lambda name, index: self.pressed.append(name)
        self.toolbar.pointer_down(35, 10, "left")
        self.toolbar.pointer_up(35, 10, "left")
        self.assertEqual(self.pressed, ["B"])

    def test_destroyed_the_toolbar_takes_no_input(self) -> None:
        self.toolbar.pointer_move(35, 10)
        self.toolbar.destroy()
        self.assertFalse(self.c.alive)
        self.toolbar.pointer_move(5, 10)  # nothing happens, nothing raises
        self.assertIsNone(self.toolbar.read())
        self.assertEqual(self.loop.errors, [])


if __name__ == "__main__":
    unittest.main()
