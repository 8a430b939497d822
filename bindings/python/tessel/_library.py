"""Finding libtessel, and checking that it is a version this package speaks.

The library is looked for, in this order:
  $TESSEL_LIBRARY                       the file itself (libtessel.so.1); only there when set
  $TESSEL_BUILD_DIR/bin/libtessel.so.1  a build tree; only there when set
  LIBRARY_DIR/libtessel.so.1            an install tree (make install, the Debian package):
                                        the folder the install wrote into _install.py,
                                        relative to the package
  libtessel.so.1                        wherever the system's loader finds it
                                        (LD_LIBRARY_PATH, the ldconfig cache, /usr/lib)
  PKGCONFIG_LIBDIR/libtessel.so.1       the libdir of pkg-config's tessel.pc, so that a
                                        package pip installed into a virtual environment
                                        finds a library installed under any prefix
                                        (PKG_CONFIG_PATH names a prefix's lib/pkgconfig)
When none of them loads, ImportError says what was tried and why each failed.
"""
from __future__ import annotations

import ctypes
import os

from ._version import __version__

SONAME = "libtessel.so.1"

_loaded_path = ""


def _installed_path() -> str:
    """Where an install tree put the library relative to this package, or ""."""
    try:
        from ._install import LIBRARY_DIR
    except ImportError:
        return ""
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, LIBRARY_DIR, SONAME))


def _pkg_config_path() -> tuple:
    """The library in the libdir that pkg-config gives for tessel, and why not when it gives none."""
    import subprocess  # only when the loader found nothing

    try:
        run = subprocess.run(["pkg-config", "--variable=libdir", "tessel"], capture_output=True, text=True,
                             timeout=10)
    except (OSError, subprocess.SubprocessError) as e:
        return "", f"pkg-config could not run ({e})"
    libdir = run.stdout.strip()
    if run.returncode != 0 or not libdir:
        return "", "pkg-config knows no package tessel (PKG_CONFIG_PATH names the folder of tessel.pc)"
    return os.path.join(os.path.normpath(libdir), SONAME), ""


def _path_of(library: ctypes.CDLL, fallback: str) -> str:
    """The file the dynamic loader opened for library (dlinfo's link map)."""

    class LinkMap(ctypes.Structure):
        _fields_ = [("l_addr", ctypes.c_void_p), ("l_name", ctypes.c_char_p)]

    try:
        libc = ctypes.CDLL(None)
        linkmap = ctypes.POINTER(LinkMap)()
        if libc.dlinfo(ctypes.c_void_p(library._handle), 2, ctypes.byref(linkmap)) == 0 and linkmap:
            name = linkmap.contents.l_name
            if name:
                return os.fsdecode(name)
    except (AttributeError, OSError, ValueError):
        pass
    return fallback


def load() -> ctypes.CDLL:
    """The library, found as the module's docstring says, whose major version
    is this package's; ImportError otherwise, naming what was tried."""
    global _loaded_path
    tried = []

    def attempt(path: str, where: str) -> "ctypes.CDLL | None":
        global _loaded_path
        try:
            library = ctypes.CDLL(path)
        except OSError as e:
            tried.append(f"{where}: {e}")
            return None
        _loaded_path = _path_of(library, path)
        return library

    given = os.environ.get("TESSEL_LIBRARY")
    build = os.environ.get("TESSEL_BUILD_DIR")
    library = None
    if given:
        library = attempt(given, "TESSEL_LIBRARY")
    elif build:
        library = attempt(os.path.join(build, "bin", SONAME), "TESSEL_BUILD_DIR")
    else:
        installed = _installed_path()
        if installed and os.path.exists(installed):
            library = attempt(installed, "the install tree beside this package")
        if library is None:
            library = attempt(SONAME, "the system's library path")
        if library is None:
            found, why = _pkg_config_path()
            if found:
                library = attempt(found, "pkg-config's libdir for tessel")
            else:
                tried.append(why)
    if library is None:
        _loaded_path = given or (os.path.join(build, "bin", SONAME) if build else SONAME)
        raise ImportError("tessel: cannot load libtessel. Tried " + "; ".join(tried) +
                          ". Install libtessel (make install, or the tessel Debian package), or set "
                          "TESSEL_LIBRARY to the file libtessel.so.1, TESSEL_BUILD_DIR to a build directory, "
                          "or PKG_CONFIG_PATH to the folder holding tessel.pc")
    check_version(library)
    return library


def check_version(library: ctypes.CDLL) -> None:
    """ImportError unless the library's major version is the package's."""
    try:
        library.tessel_version.restype = ctypes.c_char_p
        found = library.tessel_version().decode()
        check = library.tessel_check_version
    except AttributeError:
        raise ImportError(f"tessel: {_loaded_path} is not a libtessel this package can use "
                          f"(the package is tessel {__version__})") from None
    check.argtypes = [ctypes.c_int]
    if check(int(__version__.split(".")[0])) != 0:
        raise ImportError(f"tessel: the Python package is tessel {__version__} but {_loaded_path} is libtessel "
                          f"{found}, another major version: install the package that comes with the library "
                          f"(or point TESSEL_LIBRARY at a libtessel {__version__.split('.')[0]}.x)")


def library_path() -> str:
    """The file loaded (or, when none could be, the first one tried)."""
    return _loaded_path
