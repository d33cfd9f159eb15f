"""A preload of the local cluster's workers. A terminal's Ctrl-C reaches every process of
the job; the workers leave it to the command, which stops them, rather than each print a
traceback of the interrupted task."""

import signal


def dask_setup(worker):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
