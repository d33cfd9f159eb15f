"""python3 -m fixrec.distributed: sort a record file on a Dask cluster.

Exit status: 0 sorted, 2 error (a message on standard error names the file or the task
and the reason; the output keeps what it held, or is incomplete when it was written in
place, as the message says); 128 + the signal's number after SIGINT, SIGTERM or SIGHUP,
with the part file removed as on any other failure."""

import argparse
import os
import resource
import signal
import sys

import fixrec
from fixrec._keys import KEY_TYPES

from . import (LONGEST_TIMEOUT, PROGRESS_TIMEOUT, DistributedSortError, check_arguments,
               check_output, check_timeout, sort_file)
from ._cluster import CONNECT_TIMEOUT, START_TIMEOUT, ClusterError, connect, local_cluster

PROGRAM = "python3 -m fixrec.distributed"
WORKERS_PER_PROCESSOR = 4  # more only adds processes that wait for a processor
WORKER_THREADS = 16  # threads of one worker process, about: the event loop, comms, tasks


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog=PROGRAM, description="Sort a file of fixed-length records on a Dask cluster, "
        "with fixrec sorting each partition on the workers.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", type=address,
                       help="connect to the running Dask scheduler at ADDRESS "
                            "(e.g. tcp://10.0.0.5:8786)")
    where.add_argument("--workers", metavar="N", type=worker_count,
                       help="start a local cluster of N worker processes for this sort "
                            "(default: the processors this process may run on, "
                            f"{default_workers()}; at most {most_workers()})")
    commands = parser.add_subparsers(dest="command", required=True, metavar="sort")
    sort = commands.add_parser(
        "sort", help="sort INPUT into OUTPUT",
        description="Sort the records of INPUT into OUTPUT, written under a temporary name "
        "and renamed when every task has succeeded. INPUT and OUTPUT must be reachable by "
        "every worker at the same path (a shared filesystem on a cluster).")
    sort.add_argument("--record-length", metavar="N", type=positive, required=True,
                      help="bytes per record")
    sort.add_argument("--key", metavar="KEY", action="append", type=key_text, dest="keys",
                      help="POSITION,LENGTH,TYPE[,DIRECTION]: byte position from 0, length "
                           f"in bytes, type {', '.join(KEY_TYPES)} (as the fixrec program "
                           "reads them), direction asc (default) or desc; repeat for further "
                           "keys, the first deciding first (default: the whole record, byte "
                           "by byte, as fixrec sort without --key)")
    sort.add_argument("--tie", choices=["input", "reverse"], default="input",
                      help="order of records whose keys are all equal (default: input)")
    sort.add_argument("--partitions", metavar="P", type=positive,
                      help="number of partitions (default: two per worker thread, more "
                           "when a partition would take over a quarter of a worker's memory)")
    sort.add_argument("--start-timeout", metavar="SECONDS", type=seconds,
                      default=START_TIMEOUT,
                      help="give up when the local cluster is not up within SECONDS "
                           f"(default: {START_TIMEOUT:g}, at most {LONGEST_TIMEOUT:g}); a "
                           f"running scheduler must answer within {CONNECT_TIMEOUT:g} s")
    sort.add_argument("--progress-timeout", metavar="SECONDS", type=seconds,
                      default=PROGRESS_TIMEOUT,
                      help="give up, naming the tasks waited for, when no task finishes "
                           f"within SECONDS (default: {PROGRESS_TIMEOUT:g}, at most "
                           f"{LONGEST_TIMEOUT:g}): a stopped or stuck worker")
    sort.add_argument("-o", "--output", metavar="OUTPUT", required=True,
                      help="the output file, replaced when every task has succeeded (a "
                           "symbolic link is followed; permissions, owner and other hard "
                           "links are kept); '-' (standard output), devices and FIFOs are "
                           "refused, since the workers write the file by position (use ./- "
                           "for a file named -)")
    sort.add_argument("input", metavar="INPUT",
                      help="the input file: a regular file ('-', pipes and FIFOs are refused)")
    arguments = parser.parse_args(_attached_keys(sys.argv[1:] if argv is None else argv))
    for what, path in (("input", arguments.input), ("output", arguments.output)):
        if path == "-":
            stream = "standard input" if what == "input" else "standard output"
            parser.error(f"{what} '-': {stream} cannot be used; the workers read and write "
                         "files by position (use ./- for a file named -)")
    return arguments


def _attached_keys(argv):
    """argv with each --key joined to its text, so that a text starting with '-' reaches
    the key grammar, as it does in the fixrec program, instead of reading as an option."""
    joined, rest = [], list(argv)
    while rest:
        word = rest.pop(0)
        if word == "--key" and rest and rest[0] != "--":
            word = f"--key={rest.pop(0)}"
        joined.append(word)
        if word == "--":
            joined += rest
            break
    return joined


def positive(text):
    try:
        value = int(text, 10)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"expected a positive whole number, not {text!r}")
    return value


def seconds(text):
    try:
        value = float(text)
        check_timeout("", value)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected seconds above 0 and at most "
                                         f"{LONGEST_TIMEOUT:g}, not {text!r}") from None
    return value


def address(text):
    if not text.strip():
        raise argparse.ArgumentTypeError("expected the scheduler's address, such as "
                                         "tcp://HOST:PORT, not an empty text")
    return text


def default_workers():
    return min(len(os.sched_getaffinity(0)), most_workers())


def most_workers():
    """The most local worker processes this machine is asked to start: a few per
    processor this process may run on, and within the user's process limit (each worker
    process runs about WORKER_THREADS threads, which the limit counts)."""
    most = WORKERS_PER_PROCESSOR * len(os.sched_getaffinity(0))
    limit, _ = resource.getrlimit(resource.RLIMIT_NPROC)
    if limit != resource.RLIM_INFINITY:
        most = min(most, limit // WORKER_THREADS)
    return max(1, most)


def worker_count(text):
    value = positive(text)
    if value > most_workers():
        raise argparse.ArgumentTypeError(
            f"{value} workers: this machine starts at most {most_workers()} "
            f"({WORKERS_PER_PROCESSOR} per processor, within the process limit)")
    return value


def key_text(text):
    try:
        return fixrec.Key.parse(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


class Terminated(BaseException):
    """SIGTERM or SIGHUP, raised in the main thread like KeyboardInterrupt for SIGINT, so
    that the same clean-up runs."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def _terminate(number, frame):
    raise Terminated(number)


def main(argv=None):
    arguments = parse_arguments(argv)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _terminate)
    try:
        run(arguments)
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 128 + signal.SIGINT
    except Terminated as stop:
        print(f"{PROGRAM}: stopped by {stop}", file=sys.stderr)
        return 128 + stop.number
    except (OSError, ValueError, DistributedSortError, ClusterError) as error:
        print(f"{PROGRAM}: {describe(error)}", file=sys.stderr)
        if getattr(error, "abandoned", False):
            sys.stderr.flush()
            os._exit(2)
        return 2
    return 0


def run(arguments):
    def sort(client):
        sort_file(arguments.input, arguments.output, arguments.record_length, arguments.keys,
                  tie=arguments.tie, client=client, partitions=arguments.partitions,
                  progress_timeout=arguments.progress_timeout)

    # Checks that need no cluster come first, so that a bad call fails at once.
    check_arguments(arguments.input, arguments.record_length, arguments.keys, arguments.tie)
    check_output(arguments.output, arguments.input)
    if arguments.scheduler is not None:
        with connect(arguments.scheduler) as client:
            sort(client)
    else:
        workers = arguments.workers or default_workers()
        with local_cluster(workers, timeout=arguments.start_timeout) as client:
            sort(client)


def describe(error):
    if isinstance(error, OSError) and error.filename is not None:
        return f"{error.filename}: {error.strerror}"
    return str(error)


if __name__ == "__main__":
    sys.exit(main())
