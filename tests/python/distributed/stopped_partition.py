"""A Dask worker preload for the command's tests: the first partition sort of the whole
cluster writes $FIXREC_TEST_HOLD.started and stops its own worker process with SIGSTOP, as
a user or a debugger might; the others run as usual."""

import functools
import os
import signal

import fixrec.distributed._tasks as tasks


def dask_setup(worker):
    hold = os.environ["FIXREC_TEST_HOLD"]
    sort_partition = tasks.sort_partition

    @functools.wraps(sort_partition)
    def stopping(*args, **kwargs):
        try:
            os.close(os.open(hold + ".started", os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return sort_partition(*args, **kwargs)
        os.kill(os.getpid(), signal.SIGSTOP)
        return sort_partition(*args, **kwargs)

    tasks.sort_partition = stopping
