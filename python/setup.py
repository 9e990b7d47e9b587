"""What of the wheel's build pyproject.toml cannot say: the version and
the platform tag, both read from the built library.

`make python` copies the package beside this file with the stripped
libfloodeval.so in it and builds with setuptools, offline and without
isolation:

    python3 -m build --no-isolation --wheel --outdir DIST FOLDER

The wheel is a platform wheel (the library is machine code) but not tied
to a Python version: the package reaches the library through ctypes. Its
platform tag is manylinux_2_XX_<machine>, where glibc 2.XX is the newest
version of the library's references, when it needs nothing beside glibc's
own libraries; otherwise it is the plain linux_<machine> of this system.
"""

from __future__ import annotations

import ctypes
import os
import re
import subprocess
import sysconfig

from setuptools import Distribution, setup

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70.1 takes it from wheel
    from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY = os.path.join(HERE, "floodeval", "libfloodeval.so")
# The libraries every manylinux system has, all of them glibc's.
GLIBC_LIBRARIES = re.compile(r"^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux[-\w.]*\.so\.\d+)$")


def library_version() -> str:
    lib = ctypes.CDLL(LIBRARY)
    lib.floodeval_version.restype = ctypes.c_char_p
    return lib.floodeval_version().decode("ascii")


def platform_tag() -> str:
    machine = sysconfig.get_platform().split("-", 1)[1].replace("-", "_").replace(".", "_")
    headers = subprocess.run(["objdump", "-p", LIBRARY], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"^\s*NEEDED\s+(\S+)$", headers, re.MULTILINE)
    versions = [tuple(int(part) for part in v.split("."))
                for v in re.findall(r"^\s+0x[0-9a-f]+ 0x[0-9a-f]+ \d+ GLIBC_([0-9.]+)$", headers, re.MULTILINE)]
    if not versions or not all(GLIBC_LIBRARIES.match(name) for name in needed):
        return f"linux_{machine}"
    newest = max(versions)
    return f"manylinux_{newest[0]}_{newest[1]}_{machine}"


class LibraryDistribution(Distribution):
    """Machine code inside: the package installs where platform code goes."""

    def has_ext_modules(self) -> bool:
        return True


class LibraryWheel(bdist_wheel):
    def get_tag(self) -> tuple:
        return "py3", "none", platform_tag()


setup(version=library_version(), distclass=LibraryDistribution, cmdclass={"bdist_wheel": LibraryWheel})
