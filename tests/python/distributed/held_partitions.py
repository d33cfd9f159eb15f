"""A Dask worker preload for the command's tests: every partition sort first writes the
file $FIXREC_TEST_HOLD.started, then waits (up to a minute) until $FIXREC_TEST_HOLD exists,
so that a test can look at a run, or stop it, while its tasks are in flight."""

import functools
import os
import time

import fixrec.distributed._tasks as tasks


def dask_setup(worker):
    hold = os.environ["FIXREC_TEST_HOLD"]
    sort_partition = tasks.sort_partition

    @functools.wraps(sort_partition)
    def held(*args, **kwargs):
        with open(hold + ".started", "w"):
            pass
        deadline = time.monotonic() + 60
        while not os.path.exists(hold) and time.monotonic() < deadline:
            time.sleep(0.05)
        return sort_partition(*args, **kwargs)

    tasks.sort_partition = held
