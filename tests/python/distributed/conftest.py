"""A local Dask cluster of two worker processes, and the single-machine sort that the
distributed sort must match byte for byte: the fixrec program when the build has it
(FIXREC_PROGRAM), else fixrec.sort of the whole file."""

import os
import subprocess

import numpy as np
import pytest

import fixrec

distributed = pytest.importorskip("distributed")


def local_cluster():
    return distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                    dashboard_address=None, silence_logs=40)


@pytest.fixture(scope="module")
def client():
    with local_cluster() as cluster, distributed.Client(cluster) as client:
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
    fixrec.sort(data, [fixrec.Key.parse(s) for s in key_texts], tie=tie, record_length=record_length)
    return bytes(data)


def write_records(path, records):
    path.write_bytes(np.ascontiguousarray(records, dtype=np.uint8).tobytes())
    return path
