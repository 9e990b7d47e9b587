#!/usr/bin/env python3
"""Makes the floodeval wheel from the package's sources and a built
libfloodeval, with the standard library alone.

    build_wheel.py --library build/api/libfloodeval.so --out dist

The version is the library's own (floodeval_version()). The wheel is a
platform wheel (the library is machine code) but not tied to a Python
version: the package reaches the library through ctypes.
"""

from __future__ import annotations

import argparse
import base64
import ctypes
import hashlib
import os
import sysconfig
import zipfile

try:
    import tomllib
except ImportError:  # Python before 3.11
    tomllib = None

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "floodeval"
LIBRARY = "libfloodeval.so"
# Fixed times and modes, so that the same sources give the same wheel.
STAMP = (1980, 1, 1, 0, 0, 0)


def library_version(path: str) -> str:
    lib = ctypes.CDLL(os.path.abspath(path))
    lib.floodeval_version.restype = ctypes.c_char_p
    return lib.floodeval_version().decode("ascii")


def project_metadata() -> dict:
    path = os.path.join(HERE, "pyproject.toml")
    if tomllib is None:
        raise SystemExit("build_wheel.py: reading pyproject.toml needs Python 3.11 or later")
    with open(path, "rb") as f:
        return tomllib.load(f)["project"]


def metadata_text(project: dict, version: str) -> str:
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {version}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
        f"Requires-Python: {project['requires-python']}",
    ]
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    lines.append("Description-Content-Type: text/markdown")
    with open(os.path.join(HERE, project["readme"]), encoding="utf-8") as f:
        return "\n".join(lines) + "\n\n" + f.read()


def platform_tag() -> str:
    return sysconfig.get_platform().replace("-", "_").replace(".", "_")


def record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return f"{name},sha256={digest},{len(data)}"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--library", required=True, help="the built libfloodeval (stripped or not)")
    parser.add_argument("--out", required=True, help="the folder the wheel goes to")
    args = parser.parse_args()

    version = library_version(args.library)
    project = project_metadata()
    tag = f"py3-none-{platform_tag()}"
    dist_info = f"{PACKAGE}-{version}.dist-info"

    files = []  # (name in the wheel, bytes, executable)
    source = os.path.join(HERE, PACKAGE)
    for name in sorted(os.listdir(source)):
        if name.endswith(".py") or name == "py.typed":
            with open(os.path.join(source, name), "rb") as f:
                files.append((f"{PACKAGE}/{name}", f.read(), False))
    with open(args.library, "rb") as f:
        files.append((f"{PACKAGE}/{LIBRARY}", f.read(), True))
    files.append((f"{dist_info}/METADATA", metadata_text(project, version).encode("utf-8"), False))
    wheel = f"Wheel-Version: 1.0\nGenerator: floodeval build_wheel.py\nRoot-Is-Purelib: false\nTag: {tag}\n"
    files.append((f"{dist_info}/WHEEL", wheel.encode("ascii"), False))
    files.append((f"{dist_info}/top_level.txt", f"{PACKAGE}\n".encode("ascii"), False))
    record = "".join(record_line(n, d) + "\n" for n, d, _ in files) + f"{dist_info}/RECORD,,\n"
    files.append((f"{dist_info}/RECORD", record.encode("utf-8"), False))

    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, f"{PACKAGE}-{version}-{tag}.whl")
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        for name, data, executable in files:
            info = zipfile.ZipInfo(name, STAMP)
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(path + ".part", path)
    print(path)


if __name__ == "__main__":
    main()
