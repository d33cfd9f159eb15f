"""A local Dask cluster of two worker processes, and the single-machine sort that the
distributed sort must match byte for byte: the fixrec program when the build has it
(FIXREC_PROGRAM), else fixrec.sort of the whole file (no key texts: on the whole record)."""

import os
import subprocess

import numpy as np
import pytest

import fixrec

distributed = pytest.importorskip("distributed")


def local_cluster(folder):
    """Two workers that keep their files in folder, not in a shared temporary folder."""
    return distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                    dashboard_address=None, silence_logs=40,
                                    local_directory=str(folder))


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    with local_cluster(tmp_path_factory.mktemp("dask")) as cluster, \
            distributed.Client(cluster) as client:
        yield client


def reference_sort(path, record_length, key_texts, tie):
    """The bytes of path sorted on one machine."""
    program = os.environ.get("FIXREC_PROGRAM")
    if program:
        command = [program, "sort", "--record-length", str(record_length), "--tie", tie]
        for text in key_texts:
            command += ["--key", text]
        return subprocess.run(command + [str(path)], check=True, capture_output=True).stdout
    data = bytearray(path.read_bytes())
    keys = [fixrec.Key.parse(s) for s in key_texts] or [fixrec.Key(0, record_length, "char")]
    fixrec.sort(data, keys, tie=tie, record_length=record_length)
    return bytes(data)


def write_records(path, records):
    path.write_bytes(np.ascontiguousarray(records, dtype=np.uint8).tobytes())
    return path
