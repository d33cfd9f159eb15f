#!/usr/bin/env bash
# Installs the build into a fresh prefix and imports the fixrec package from the prefix's
# Python package folder, as the README tells users to.
# Usage: import_installed.sh BUILD_DIR PYTHON PACKAGE_FOLDER(relative to the prefix)
set -euo pipefail
build_dir=$1
python=$2
package_folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cd "$work"
PYTHONPATH="$work/prefix/$package_folder" "$python" - "$work/prefix" <<'PY'
import sys
import numpy as np
import fixrec
assert fixrec.__file__.startswith(sys.argv[1]), fixrec.__file__
a = np.array([(3, b"b"), (1, b"a"), (3, b"a")], dtype=[("n", "<i4"), ("s", "S2")])
fixrec.sort(a, [("n", "desc"), "s"])
assert a.tolist() == [(3, b"a"), (3, b"b"), (1, b"a")], a
print("1 passed, 0 failed")
PY
