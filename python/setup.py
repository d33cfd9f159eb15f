"""The _fixrec extension for a pip build (pyproject.toml holds the rest): the binding's
sources here, the sort and search libraries' sources and the file sort's (its key grammar
and record scanner) from the folders beside this one, compiled together into one module.

The module is built for the interpreter that runs pip. pybind11 (headers only, and no
NumPy headers: its array support needs none) comes from that interpreter's packages, else
from the system's (Debian's python3-pybind11 serves every interpreter); what is missing is
named before anything is compiled."""

import glob
import importlib.util
import os
import sys
import sysconfig

from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# Where a system's pybind11 package may be, when the interpreter has none of its own.
SYSTEM_PACKAGE_FOLDERS = ["/usr/lib/python3/dist-packages", "/usr/local/lib/python3/dist-packages"]


def missing(what, remedy):
    raise SystemExit(f"fixrec: {what} for {sys.executable} (Python "
                     f"{sysconfig.get_python_version()}): {remedy}")


def load_package(name):
    """A pure-Python package: this interpreter's, else the system's, loaded alone (not the
    rest of the system's folder of packages); None when neither has it."""
    try:
        return importlib.import_module(name)
    except ImportError:
        pass
    for folder in SYSTEM_PACKAGE_FOLDERS:
        init = os.path.join(folder, name, "__init__.py")
        if os.path.exists(init):
            found = importlib.util.spec_from_file_location(
                name, init, submodule_search_locations=[os.path.dirname(init)])
            module = importlib.util.module_from_spec(found)
            sys.modules[name] = module
            found.loader.exec_module(module)
            return module
    return None


def wheel_command():
    """The bdist_wheel command pip asks setuptools for: setuptools' own (70.1 on), else the
    wheel package's."""
    try:
        importlib.import_module("setuptools.command.bdist_wheel")
        return {}
    except ImportError:
        pass
    if load_package("wheel") is None:
        missing("the wheel package is missing",
                "install it for this interpreter (python -m pip install wheel), or the "
                "system's (apt-get install python3-wheel)")
    from wheel.bdist_wheel import bdist_wheel
    return {"bdist_wheel": bdist_wheel}


def check_headers(pybind11):
    python_headers = sysconfig.get_paths()["include"]
    if not os.path.exists(os.path.join(python_headers, "Python.h")):
        missing(f"Python.h is missing in {python_headers}",
                "install the interpreter's development files (python3-dev for Debian's)")
    if not os.path.exists(os.path.join(pybind11.get_include(), "pybind11", "pybind11.h")):
        missing(f"pybind11's headers are missing in {pybind11.get_include()}",
                "install pybind11-dev, or pybind11 for this interpreter")


pybind11 = load_package("pybind11")
if pybind11 is None:
    missing("pybind11 is missing",
            "install it for this interpreter (python -m pip install pybind11), or the "
            "system's (apt-get install python3-pybind11 pybind11-dev), or build with "
            "/usr/bin/python3 -m pip install --no-build-isolation ./python")
check_headers(pybind11)
from pybind11.setup_helpers import Pybind11Extension  # noqa: E402  (found above)


def sources(folder):
    # setuptools takes sources relative to this folder only.
    return sorted(os.path.relpath(path, HERE)
                  for path in glob.glob(os.path.join(ROOT, folder, "*.cpp")))


extension = Pybind11Extension(
    "fixrec._fixrec",
    sources=sources("python") + sources("sortlib") + sources("searchlib") +
    [os.path.relpath(os.path.join(ROOT, "filesort", name), HERE)
     for name in ("key_text.cpp", "record_format.cpp", "record_order.cpp", "record_scanner.cpp",
                  "file_error.cpp")] +
    [os.path.relpath(os.path.join(ROOT, "batch", "text_encoding.cpp"), HERE)],
    include_dirs=[ROOT, os.path.join(ROOT, "sortlib", "include"),
                  os.path.join(ROOT, "searchlib", "include")],
    cxx_std=20)

setup(ext_modules=[extension], cmdclass=wheel_command())
