"""The _fixrec extension for a pip build (pyproject.toml holds the rest): the binding's
sources here, the sort and search libraries' sources and the file program's key grammar
and record scanner from the folders beside this one, compiled together into one module."""

import glob
import os

from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def sources(folder):
    # setuptools takes sources relative to this folder only.
    return sorted(os.path.relpath(path, HERE)
                  for path in glob.glob(os.path.join(ROOT, folder, "*.cpp")))


extension = Pybind11Extension(
    "fixrec._fixrec",
    sources=sources("python") + sources("sortlib") + sources("searchlib") +
    [os.path.relpath(os.path.join(ROOT, "filesort", name), HERE)
     for name in ("key_text.cpp", "record_format.cpp", "record_scanner.cpp", "file_error.cpp")],
    include_dirs=[ROOT, os.path.join(ROOT, "sortlib", "include"),
                  os.path.join(ROOT, "searchlib", "include")],
    cxx_std=20)

setup(ext_modules=[extension])
