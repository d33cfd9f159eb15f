"""python3 -m fixrec.distributed: sort a record file on a Dask cluster.

Exit status: 0 sorted, 2 error (a message on standard error names the file or the task
and the reason; no output is left behind); 128 + the signal's number after SIGINT,
SIGTERM or SIGHUP, with the temporary output removed as on any other failure."""

import argparse
import os
import signal
import sys

import fixrec
from fixrec._keys import KEY_TYPES

from . import DistributedSortError, check_arguments, check_output, sort_file
from ._cluster import CONNECT_TIMEOUT, START_TIMEOUT, ClusterError, connect, local_cluster

PROGRAM = "python3 -m fixrec.distributed"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog=PROGRAM, description="Sort a file of fixed-length records on a Dask cluster, "
        "with fixrec sorting each partition on the workers.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="connect to the running Dask scheduler at ADDRESS "
                            "(e.g. tcp://10.0.0.5:8786)")
    where.add_argument("--workers", metavar="N", type=positive,
                       help="start a local cluster of N worker processes for this sort "
                            f"(default: the machine's cores, {os.cpu_count()})")
    commands = parser.add_subparsers(dest="command", required=True, metavar="sort")
    sort = commands.add_parser(
        "sort", help="sort INPUT into OUTPUT",
        description="Sort the records of INPUT into OUTPUT, written under a temporary name "
        "and renamed when every task has succeeded. INPUT and OUTPUT must be reachable by "
        "every worker at the same path (a shared filesystem on a cluster).")
    sort.add_argument("--record-length", metavar="N", type=positive, required=True,
                      help="bytes per record")
    sort.add_argument("--key", metavar="KEY", action="append", required=True,
                      type=key_text, dest="keys",
                      help="POSITION,LENGTH,TYPE[,DIRECTION]: byte position from 0, length "
                           f"in bytes, type {', '.join(KEY_TYPES)} (as the fixrec program "
                           "reads them), direction asc (default) or desc; repeat for further "
                           "keys, the first deciding first")
    sort.add_argument("--tie", choices=["input", "reverse"], default="input",
                      help="order of records whose keys are all equal (default: input)")
    sort.add_argument("--partitions", metavar="P", type=positive,
                      help="number of partitions (default: two per worker thread, more "
                           "when a partition would take over a quarter of a worker's memory)")
    sort.add_argument("--start-timeout", metavar="SECONDS", type=float, default=START_TIMEOUT,
                      help="give up when the local cluster is not up within SECONDS "
                           f"(default: {START_TIMEOUT:g}); a running scheduler must answer "
                           f"within {CONNECT_TIMEOUT:g} s")
    sort.add_argument("-o", "--output", metavar="OUTPUT", required=True,
                      help="the output file; '-' (standard output) is refused, since the "
                           "workers write the file by position (use ./- for a file named -)")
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
                  tie=arguments.tie, client=client, partitions=arguments.partitions)

    # Checks that need no cluster come first, so that a bad call fails at once.
    check_arguments(arguments.input, arguments.record_length, arguments.keys, arguments.tie)
    check_output(arguments.output)
    if arguments.scheduler:
        with connect(arguments.scheduler) as client:
            sort(client)
    else:
        workers = arguments.workers or os.cpu_count() or 1
        with local_cluster(workers, timeout=arguments.start_timeout) as client:
            sort(client)


def describe(error):
    if isinstance(error, OSError) and error.filename is not None:
        return f"{error.filename}: {error.strerror}"
    return str(error)


if __name__ == "__main__":
    sys.exit(main())
