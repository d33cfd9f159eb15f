"""The distributed sort gives the bytes of the single-machine sort, fails before any task
on what it can check, and leaves no output when a task fails."""

import os
import signal
import subprocess
import sys
import warnings

import numpy as np
import pytest

import fixrec
import fixrec.distributed
from conftest import distributed, local_cluster, reference_sort, write_records

MIXED_KEYS = ["0,3,char", "4,4,int,desc", "8,2,uint"]


def mixed_records(n=6000, seed=5):
    """24-byte records whose keys take few values (signs included), so ties abound."""
    rng = np.random.default_rng(seed)
    records = rng.integers(0, 256, (n, 24), dtype=np.uint8)
    records[:, 0:3] = rng.integers(0, 2, (n, 3)) * 0xC1
    records[:, 4:8] = (rng.integers(-2, 2, n).astype("<i4") << 20).view(np.uint8).reshape(n, 4)
    records[:, 8:10] = rng.integers(0, 2, (n, 2))
    return records


def skewed_records(n=6000, seed=6):
    """Nine records in ten carry the same key."""
    rng = np.random.default_rng(seed)
    records = rng.integers(0, 256, (n, 16), dtype=np.uint8)
    common = rng.random(n) < 0.9
    records[common, 0:4] = [7, 0, 0, 0]
    return records


def typed_records(n=5000, seed=7):
    """24-byte records with a big-endian float (NaNs of both signs, signed zeros,
    infinities), a packed decimal of 3 bytes (both zero signs) and a time (NaT) among few
    values each."""
    rng = np.random.default_rng(seed)
    records = rng.integers(0, 256, (n, 24), dtype=np.uint8)
    floats = np.array([np.nan, -np.nan, 0.0, -0.0, np.inf, -np.inf, 5e-324, 1.5], ">f8")
    records[:, 0:8] = floats[rng.integers(0, len(floats), n)].view(np.uint8).reshape(n, 8)
    packed = [bytes.fromhex(h) for h in ("00000C", "00000D", "99999D", "12345F", "00001C")]
    records[:, 8:11] = np.frombuffer(b"".join(packed), np.uint8).reshape(-1, 3)[
        rng.integers(0, len(packed), n)]
    times = np.array([np.iinfo(np.int64).min, -1, 0, 86400], "<i8")
    records[:, 11:19] = times[rng.integers(0, len(times), n)].view(np.uint8).reshape(n, 8)
    return records


TYPED_KEYS = ["0,8,float-be,desc", "8,3,packed", "11,8,time"]

CASES = [  # (records, keys, tie, partitions)
    pytest.param(mixed_records, MIXED_KEYS, "input", 4, id="mixed-input"),
    pytest.param(mixed_records, MIXED_KEYS, "reverse", 3, id="mixed-reverse"),
    pytest.param(skewed_records, ["0,4,uint"], "input", 5, id="skewed-input"),
    pytest.param(skewed_records, ["0,4,uint,desc", "8,1,int"], "reverse", None,
                 id="skewed-reverse-default-partitions"),
    pytest.param(typed_records, TYPED_KEYS, "input", 4, id="float-packed-time-input"),
    pytest.param(typed_records, TYPED_KEYS[::-1], "reverse", 3, id="time-packed-float-reverse"),
]


@pytest.mark.parametrize("make,keys,tie,partitions", CASES)
def test_output_is_the_single_machine_sort(client, tmp_path, make, keys, tie, partitions):
    source = write_records(tmp_path / "in.dat", make())
    fixrec.distributed.sort_file(source, tmp_path / "out.dat", source.stat().st_size // len(
        make()), keys, tie=tie, client=client, partitions=partitions)
    record_length = source.stat().st_size // len(make())
    assert (tmp_path / "out.dat").read_bytes() == reference_sort(source, record_length, keys, tie)
    assert sorted(os.listdir(tmp_path)) == ["in.dat", "out.dat"]


def test_output_may_replace_the_input(client, tmp_path):
    source = write_records(tmp_path / "data.dat", mixed_records(500))
    expected = reference_sort(source, 24, MIXED_KEYS, "input")
    fixrec.distributed.sort_file(source, source, 24, MIXED_KEYS, client=client, partitions=2)
    assert source.read_bytes() == expected


class NoTasks:
    """A client that fails the test if the sort asks it for anything."""

    def __getattr__(self, name):
        raise AssertionError(f"client.{name} used before the arguments were checked")


REFUSED = [  # (input name, record length, keys, error, message)
    pytest.param("missing.dat", 24, MIXED_KEYS, FileNotFoundError, "missing.dat",
                 id="missing input"),
    pytest.param(".", 24, MIXED_KEYS, IsADirectoryError, "", id="folder as input"),
    pytest.param("in.dat", 25, MIXED_KEYS, ValueError, "not a whole number of 25-byte",
                 id="partial record"),
    pytest.param("in.dat", 24, ["0,3,text"], ValueError, "bad key '0,3,text': the type 'text'",
                 id="bad key type"),
    pytest.param("in.dat", 24, ["0,3"], ValueError, "POSITION,LENGTH,TYPE", id="short key text"),
    pytest.param("in.dat", 24, ["0,2,char", "20,5,uint"], ValueError,
                 r"key 2 \(20,5,uint,asc\): bytes 20 to 24 run past the end of the 24-byte "
                 "record", id="key past the record"),
]


@pytest.mark.parametrize("name,record_length,keys,error,message", REFUSED)
def test_bad_arguments_fail_before_any_task(tmp_path, name, record_length, keys, error, message):
    write_records(tmp_path / "in.dat", mixed_records(10))
    with pytest.raises(error, match=message):
        fixrec.distributed.sort_file(tmp_path / name, tmp_path / "out.dat", record_length,
                                     keys, client=NoTasks())
    assert os.listdir(tmp_path) == ["in.dat"]


class TruncatingClient:
    """Shortens the input after the checks, when the first task is submitted."""

    def __init__(self, client, path):
        self.client, self.path = client, path

    def submit(self, *args, **kwargs):
        if self.path.stat().st_size > 700 * 24:
            os.truncate(self.path, 700 * 24)
        return self.client.submit(*args, **kwargs)

    def __getattr__(self, name):
        return getattr(self.client, name)


def test_failed_task_is_named_and_leaves_no_output(client, tmp_path):
    source = write_records(tmp_path / "in.dat", mixed_records(1000))
    with pytest.raises(fixrec.distributed.DistributedSortError,
                       match=r"split 2 of 2 \(records 500 to 999\).*ended early"):
        fixrec.distributed.sort_file(source, tmp_path / "out.dat", 24, MIXED_KEYS,
                                     client=TruncatingClient(client, source), partitions=2)
    assert os.listdir(tmp_path) == ["in.dat"]


class KillAfterFirstPartition(distributed.WorkerPlugin):
    """Kills its worker process as soon as the worker has sorted and written a partition,
    once for the whole cluster (the marker file says it happened)."""

    def __init__(self, marker):
        self.marker = marker

    def transition(self, key, start, finish, **kwargs):
        if finish == "memory" and str(key).startswith("fixrec-sort-"):
            try:
                os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
            except FileExistsError:
                return
            os.kill(os.getpid(), signal.SIGKILL)


def test_worker_killed_mid_sort_still_gives_identical_output(tmp_path):
    source = write_records(tmp_path / "in.dat", mixed_records(20000, seed=8))
    marker = tmp_path / "killed"
    with local_cluster(tmp_path / "dask") as cluster, distributed.Client(cluster) as client:
        client.register_worker_plugin(KillAfterFirstPartition(str(marker)), name="kill")
        fixrec.distributed.sort_file(source, tmp_path / "out.dat", 24, MIXED_KEYS,
                                     client=client, partitions=6)
    assert marker.exists()
    assert (tmp_path / "out.dat").read_bytes() == reference_sort(source, 24, MIXED_KEYS, "input")


def run_command(*arguments):
    return subprocess.run([sys.executable, "-m", "fixrec.distributed", *arguments],
                          capture_output=True, text=True)


def test_command_sorts_on_a_running_scheduler(client, tmp_path):
    source = write_records(tmp_path / "in.dat", mixed_records(3000))
    keys = [a for text in MIXED_KEYS for a in ("--key", text)]
    done = run_command("--scheduler", client.scheduler.address, "sort", "--record-length",
                       "24", *keys, "--tie", "reverse", "-o", str(tmp_path / "out.dat"),
                       str(source))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out.dat").read_bytes() == reference_sort(source, 24, MIXED_KEYS,
                                                                 "reverse")


def test_command_reports_errors_with_status_2(tmp_path):
    write_records(tmp_path / "in.dat", mixed_records(10))
    done = run_command("sort", "--record-length", "24", "--key", "0,30,char", "-o",
                       str(tmp_path / "out.dat"), str(tmp_path / "in.dat"))
    assert done.returncode == 2
    assert "key 1 (0,30,char,asc): length 30: expected 1 to 24 bytes" in done.stderr
    assert os.listdir(tmp_path) == ["in.dat"]



@pytest.mark.parametrize("name, warns", [("source", False), ("input", True)])
def test_the_source_goes_by_its_name_and_its_old_one(tmp_path, name, warns):
    write_records(tmp_path / "in.dat", mixed_records(0))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        fixrec.distributed.sort_file(output=tmp_path / "out.dat", record_length=24,
                                     keys=MIXED_KEYS, client=NoTasks(),
                                     **{name: tmp_path / "in.dat"})
    assert [str(w.message) for w in caught] == (
        ["sort_file(): input= is now source="] if warns else [])
    assert (tmp_path / "out.dat").read_bytes() == b""
    with pytest.raises(TypeError, match="both source= and input="):
        fixrec.distributed.sort_file(source=tmp_path / "in.dat", input=tmp_path / "in.dat",
                                     output=tmp_path / "out.dat", record_length=24,
                                     keys=MIXED_KEYS, client=NoTasks())
