"""The package as installed and as found: from the install tree's own folder
it finds libtessel and the module with no environment variable; from
anywhere else through pkg-config; and where it finds nothing, or a library of
another major version, the import fails saying what it looked for."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from support import BUILD_DIR, SOURCE_DIR

SCRIPT = """
import tessel
with tessel.Host(headless=True, quiet=True) as host:
    c = host.control(width=50, height=20)
    print(tessel.library_path(), c.GetControlWidth(), int(tessel.LabelAlignHorzCenter), tessel.__version__)
"""

# A library that speaks like libtessel 2.0.0.
OTHER_MAJOR = """
const char* tessel_version(void) { return "2.0.0"; }
int tessel_check_version(int major) { return major == 2 ? 0 : 2; }
"""


def clean_env(**extra: str) -> dict:
    """The environment without anything that points at a libtessel or a package."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TESSEL_") and k not in ("PYTHONPATH", "LD_LIBRARY_PATH", "PKG_CONFIG_PATH")}
    env.update(extra)
    return env


def run_python(code: str, env: dict, cwd: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True)


@unittest.skipIf(shutil.which("cmake") is None, "cmake is needed to install the build")
class InstalledPackage(unittest.TestCase):
    def test_works_from_the_install_tree_alone_and_through_pkg_config(self) -> None:
        with tempfile.TemporaryDirectory() as prefix:
            install = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                                     capture_output=True, text=True)
            self.assertEqual(install.returncode, 0, install.stderr)
            library = os.path.join(prefix, "lib", "libtessel.so.1")
            places = {
                "the install tree": clean_env(PYTHONPATH=os.path.join(prefix, "lib", "python3", "dist-packages")),
                "pkg-config": clean_env(PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python"),
                                        PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"),
                                        PYTHONDONTWRITEBYTECODE="1"),
            }
            for place, env in places.items():
                with self.subTest(place):
                    run = run_python(SCRIPT, env, prefix)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    found, width, center, version = run.stdout.split()
                    self.assertEqual(found, library)
                    self.assertEqual((width, center), ("50", "1"))
                    self.assertEqual(version.split(".")[0], "1")


class FindingTheLibrary(unittest.TestCase):
    def setUp(self) -> None:
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def import_error(self, **env: str) -> str:
        environment = clean_env(PYTHONPATH=os.path.join(SOURCE_DIR, "bindings", "python"),
                                PYTHONDONTWRITEBYTECODE="1", **env)
        run = run_python("import tessel", environment, self.folder)
        self.assertNotEqual(run.returncode, 0, "the import succeeded")
        self.assertIn("ImportError: tessel: ", run.stderr)
        return run.stderr

    def test_nothing_found_names_every_place_tried(self) -> None:
        import ctypes.util
        if ctypes.util.find_library("tessel"):
            self.skipTest("a libtessel is installed system-wide")
        # pkg-config looks only in an empty folder.
        error = self.import_error(PKG_CONFIG_LIBDIR=self.folder)
        for told in ("the system's library path", "pkg-config knows no package tessel", "TESSEL_LIBRARY",
                     "TESSEL_BUILD_DIR", "PKG_CONFIG_PATH"):
            self.assertIn(told, error)

    def test_a_named_file_that_is_missing_or_no_libtessel_or_of_another_major_version(self) -> None:
        missing = os.path.join(self.folder, "nowhere", "libtessel.so.1")
        self.assertIn(f"TESSEL_LIBRARY: {missing}", self.import_error(TESSEL_LIBRARY=missing))
        self.assertIn("is not a libtessel", self.import_error(TESSEL_LIBRARY="libm.so.6"))
        if shutil.which("cc") is None:
            self.skipTest("a C compiler is needed for a library of another version")
        source = os.path.join(self.folder, "other.c")
        other = os.path.join(self.folder, "libtessel.so.1")
        with open(source, "w") as f:
            f.write(OTHER_MAJOR)
        subprocess.run(["cc", "-shared", "-fPIC", source, "-o", other], check=True)
        error = self.import_error(TESSEL_LIBRARY=other)
        self.assertIn(f"{other} is libtessel 2.0.0, another major version", error)
        build = self.import_error(TESSEL_BUILD_DIR=os.path.join(self.folder, "no-build"))
        self.assertIn("TESSEL_BUILD_DIR: ", build)


if __name__ == "__main__":
    unittest.main()
