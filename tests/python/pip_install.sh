#!/usr/bin/env bash
# Builds and installs the fixrec package with pip alone (setuptools and pybind11, no
# CMake, no network) into a fresh virtual environment that sees the system's packages,
# then sorts an array with it from outside the source tree. Then the same in a virtual
# environment that does not see them (no pybind11, wheel or NumPy of its own): the build
# finds the system's pybind11 and wheel, and the module runs once NumPy is on the path.
# Usage: pip_install.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of what the build reads, so that pip's in-tree build leaves the sources clean.
mkdir "$work/tree"
for folder in python sortlib searchlib common filesort; do
  cp -r "$source_dir/$folder" "$work/tree/"
done
find "$work/tree" -name __pycache__ -prune -exec rm -rf {} +

"$python" -m venv --system-site-packages "$work/venv"
if command -v ccache >/dev/null; then  # a rebuild of unchanged sources is then quick
  export CC="ccache ${CC:-gcc}" CCACHE_BASEDIR="$work/tree" CCACHE_NOHASHDIR=1
fi
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index --quiet \
  --disable-pip-version-check "$work/tree/python"

cat >"$work/check.py" <<'PY'
import os
import sys
import numpy as np
import fixrec
import fixrec.distributed
package = os.path.dirname(fixrec.__file__)
assert package.startswith(sys.argv[1]), fixrec.__file__
for name in ("py.typed", "_fixrec.pyi"):
    assert os.path.exists(os.path.join(package, name)), name
assert fixrec.__version__.count(".") == 2, fixrec.__version__
a = np.array([(3, b"b"), (1, b"a"), (3, b"a")], dtype=[("n", "<i4"), ("s", "S2")])
copy = fixrec.sorted_copy(a, [("n", "desc"), "s"])
fixrec.sort(a, [("n", "desc"), "s"])
assert a.tolist() == copy.tolist() == [(3, b"a"), (3, b"b"), (1, b"a")], a
print("1 passed, 0 failed")
PY

cd "$work"
env -u PYTHONPATH "$work/venv/bin/python" "$work/check.py" "$work/venv"

# pip leaves its build folders beside the package: git must not see them as new files.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  for left in "$work"/tree/python/build "$work"/tree/python/*.egg-info; do
    [ -e "$left" ] || continue
    if ! git -C "$source_dir" check-ignore -q "python/$(basename "$left")/"; then
      echo "python/$(basename "$left") is not ignored by git" >&2
      exit 1
    fi
  done
fi

rm -rf "$work/tree/python/build" "$work"/tree/python/*.egg-info
"$python" -m venv "$work/bare"
"$work/bare/bin/python" -m pip install --no-build-isolation --no-index --no-deps --quiet \
  --disable-pip-version-check "$work/tree/python"
system_packages=$("$python" -c 'import numpy, os; print(os.path.dirname(os.path.dirname(numpy.__file__)))')
PYTHONPATH="$system_packages" "$work/bare/bin/python" "$work/check.py" "$work/bare"
