#!/usr/bin/env bash
# Builds and installs the fixrec package with pip alone (setuptools and pybind11, no
# CMake, no network) into a fresh virtual environment that sees the system's packages,
# then sorts an array with it from outside the source tree.
# Usage: pip_install.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of what the build reads, so that pip's in-tree build leaves the sources clean.
mkdir "$work/tree"
for folder in python sortlib searchlib common filesort batch; do
  cp -r "$source_dir/$folder" "$work/tree/"
done
find "$work/tree" -name __pycache__ -prune -exec rm -rf {} +

"$python" -m venv --system-site-packages "$work/venv"
if command -v ccache >/dev/null; then  # a rebuild of unchanged sources is then quick
  export CC="ccache ${CC:-gcc}" CCACHE_BASEDIR="$work/tree" CCACHE_NOHASHDIR=1
fi
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index --quiet \
  --disable-pip-version-check "$work/tree/python"

cd "$work"
env -u PYTHONPATH "$work/venv/bin/python" - "$work/venv" <<'PY'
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
