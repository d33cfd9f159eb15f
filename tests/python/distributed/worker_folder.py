"""A Dask worker preload for the command's tests: each worker appends to
$FIXREC_TEST_RECORD its local folder and the permissions and owner of the folder that
holds its cluster's files (two levels up: the cluster's folder, then Dask's own)."""

import os


def dask_setup(worker):
    folder = worker.local_directory
    info = os.stat(os.path.dirname(os.path.dirname(folder)))
    with open(os.environ["FIXREC_TEST_RECORD"], "a") as record:
        record.write(f"{folder} {info.st_mode & 0o7777:o} {info.st_uid}\n")
