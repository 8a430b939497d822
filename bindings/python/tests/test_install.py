"""The package as installed: found by Python from the install tree's own
folder, it finds libtessel and the module with no environment variable."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from support import BUILD_DIR

SCRIPT = """
import tessel
with tessel.Host(headless=True, quiet=True) as host:
    c = host.control(width=50, height=20)
    print(tessel.library_path(), c.GetControlWidth(), int(tessel.LabelAlignHorzCenter))
"""


@unittest.skipIf(shutil.which("cmake") is None, "cmake is needed to install the build")
class InstalledPackage(unittest.TestCase):
    def test_works_from_the_install_tree_alone(self) -> None:
        with tempfile.TemporaryDirectory() as prefix:
            install = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                                     capture_output=True, text=True)
            self.assertEqual(install.returncode, 0, install.stderr)
            env = {k: v for k, v in os.environ.items() if not k.startswith("TESSEL_") and k != "PYTHONPATH"}
            env["PYTHONPATH"] = os.path.join(prefix, "lib", "python3", "dist-packages")
            run = subprocess.run([sys.executable, "-c", SCRIPT], env=env, cwd=prefix, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            library, width, center = run.stdout.split()
            self.assertEqual(library, os.path.join(prefix, "lib", "libtessel.so.1"))
            self.assertEqual((width, center), ("50", "1"))


if __name__ == "__main__":
    unittest.main()
