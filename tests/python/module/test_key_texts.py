"""One table of key texts (tests/key_texts.tsv) and its verdicts, run against every front
end that reads key texts: the fixrec program, fixrec.Key.parse and the distributed
command's arguments."""

import os
import pathlib
import subprocess

import pytest

import fixrec
from fixrec.distributed import __main__ as command

TABLE = pathlib.Path(__file__).resolve().parents[2] / "key_texts.tsv"
RECORD_LENGTH = 1048576  # the longest record: holds every key the table accepts


def key_texts():
    rows = []
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            text, verdict, detail = line.split("\t")
            rows.append(pytest.param(text, verdict, detail, id=repr(text)))
    return rows


def canonical(key):
    return f"{key.position},{key.length},{key.type},{key.direction}"


@pytest.mark.parametrize("text,verdict,detail", key_texts())
def test_key_parse(text, verdict, detail):
    if verdict == "ok":
        assert canonical(fixrec.Key.parse(text)) == detail
    else:
        with pytest.raises(ValueError) as raised:
            fixrec.Key.parse(text)
        assert str(raised.value) == f"bad key '{text}': {detail}"


@pytest.mark.parametrize("text,verdict,detail", key_texts())
def test_distributed_command(text, verdict, detail, capsys):
    argv = ["sort", "--record-length", str(RECORD_LENGTH), "--key", text, "-o", "out", "in"]
    if verdict == "ok":
        assert [canonical(k) for k in command.parse_arguments(argv).keys] == [detail]
    else:
        with pytest.raises(SystemExit) as raised:
            command.parse_arguments(argv)
        assert raised.value.code == 2
        assert f"bad key '{text}': {detail}\n" in capsys.readouterr().err


@pytest.mark.parametrize("text,verdict,detail", key_texts())
def test_program(text, verdict, detail, tmp_path):
    program = os.environ.get("FIXREC_PROGRAM")
    if not program:
        pytest.skip("the build has no fixrec program")
    empty = tmp_path / "empty.dat"
    empty.write_bytes(b"")
    run = subprocess.run([program, "check", "--record-length", str(RECORD_LENGTH), "--key", text,
                          str(empty)], capture_output=True, text=True)
    if verdict == "ok":
        assert (run.returncode, run.stderr) == (0, "")
    else:
        assert run.returncode == 2
        assert run.stderr.splitlines()[0] == f"fixrec: bad key '{text}': {detail}"



def test_every_type_name_is_one_the_grammar_reads():
    from fixrec._keys import KEY_TYPES
    for name, code in KEY_TYPES.items():
        length = 8  # a length every type can have
        assert fixrec.Key.parse(f"0,{length},{name}").to_tuple() == (0, length, code, 0), name
