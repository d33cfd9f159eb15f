"""Running the program on a job in a folder of the test's own: the inputs written as files,
the control texts as -c, and {LABEL} in an option replaced by a path in the folder (so
"--output", "EAST={EAST}" writes EAST beside the main output). FIXREC_PROGRAM names the
program."""

import os
import subprocess

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")


def write_inputs(folder, inputs):
    paths = []
    for i, data in enumerate(inputs):
        paths.append(os.path.join(folder, "in%d" % i))
        with open(paths[-1], "wb") as f:
            f.write(data)
    return paths


def run_job(folder, command, controls, options, inputs, length, extra=(), env=None):
    """The finished process and {LABEL: path} of the outputs the options named; the main
    output is FOLDER/main."""
    named = {}
    args = [PROGRAM, command, "--record-length", str(length), "-o", os.path.join(folder, "main")]
    args += list(extra)
    for text in controls:
        args += ["-c", text]
    args += labelled(folder, options, named)
    result = subprocess.run(args + write_inputs(folder, inputs), cwd=folder, capture_output=True, env=env)
    return result, named


def labelled(folder, options, named):
    """The options with {LABEL} replaced by FOLDER/LABEL; each label's path goes into named."""
    args = []
    for option in options:
        if "{" in option:
            label = option[option.index("{") + 1:option.index("}")]
            named[label] = os.path.join(folder, label)
            option = option.replace("{" + label + "}", named[label])
        args.append(option)
    return args


def assert_outputs(test, folder, named, expected):
    """FOLDER/main and every named output hold the bytes expected of them."""
    with open(os.path.join(folder, "main"), "rb") as f:
        test.assertEqual(f.read(), expected["main"])
    for label, path in named.items():
        with open(path, "rb") as f:
            test.assertEqual(f.read(), expected[label], label)
