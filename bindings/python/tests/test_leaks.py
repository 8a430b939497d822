"""A script that creates and destroys 1 000 controls leaks nothing: the
library's object and handle counts come back to where they were, and the
process's memory stays where one control left it."""
from __future__ import annotations

import gc
import os
import unittest
import weakref

from support import HostTest


def resident_kib() -> int:
    with open("/proc/self/statm") as f:
        pages = int(f.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE") // 1024


class AThousandControls(HostTest):
    def round(self, i: int) -> weakref.ref:
        host = self.host
        c = host.control(x=i % 50, y=0, width=60, height=30)
        c.ShowToolTip = True
        c.LabelShadow = True
        c.ButtonPress = lambda name, index: None

        @c.on("ButtonDown")
        def down(name, index):
            c.GetButtonTag(name)

        c.StartForm(f"F{i}")
        c.AddButton(f"B{i}", "0,,0,0,20,20")
        c.SetButtonToolTip(f"B{i}", "tip")
        c.SetButtonLabel(f"B{i}", "label")
        c.OpenForm(f"F{i}")
        host.move(i % 50 + 5, 5)
        host.wait(1600)
        host.click(i % 50 + 5, 5)
        host.move(900, 700)
        host.destroy(c)
        return weakref.ref(c)

    def test_come_and_go_without_trace(self) -> None:
        # A few rounds first, so that what the platform and the interpreter
        # keep for good (stock objects, font faces, caches) is there before counting.
        for i in range(20):
            self.round(i)
        gc.collect()
        start = self.host.resources()
        start_kib = resident_kib()
        wrappers = [self.round(i) for i in range(1000)]
        gc.collect()
        # Each wrapper (and with it the library's handle) is gone.
        self.assertEqual([w for w in wrappers if w() is not None], [])
        end = self.host.resources()
        self.assertEqual(end, start)
        self.assertEqual(end["controls"], 0)
        self.assertEqual(end["objects"], 0)
        self.assertEqual(self.host._controls, {})
        # 1 000 controls that each kept a kilobyte would be a megabyte; what
        # is allowed is the allocator's slack. Under the sanitizers freed
        # memory waits in quarantine, so there only the counts above tell.
        grown = resident_kib() - start_kib
        if not os.environ.get("TESSEL_SANITIZED"):
            self.assertLess(grown, 1024, f"the process grew by {grown} KiB")

    def test_controls_left_alive_go_with_the_host(self) -> None:
        for _ in range(5):
            self.host.control(width=10, height=10).ButtonPress = print
        self.assertEqual(self.host.resources()["objects"], 5)
        import tessel

        self.host.close()
        with tessel.Host(headless=True, quiet=True) as again:
            self.assertEqual(again.resources()["objects"], 0)


if __name__ == "__main__":
    unittest.main()
