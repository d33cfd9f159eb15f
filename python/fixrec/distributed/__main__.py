"""python3 -m fixrec.distributed: sort a record file on a Dask cluster.

Exit status: 0 sorted, 2 error (a message on standard error names the file or the task
and the reason; no output is left behind)."""

import argparse
import os
import sys

import fixrec
from fixrec._keys import KEY_TYPES

from . import DistributedSortError, check_arguments, sort_file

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
    sort.add_argument("-o", "--output", metavar="OUTPUT", required=True)
    sort.add_argument("input", metavar="INPUT")
    return parser.parse_args(_attached_keys(sys.argv[1:] if argv is None else argv))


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


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        run(arguments)
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130
    except (OSError, ValueError, DistributedSortError) as error:
        print(f"{PROGRAM}: {describe(error)}", file=sys.stderr)
        return 2
    return 0


def run(arguments):
    def sort(client):
        sort_file(arguments.input, arguments.output, arguments.record_length, arguments.keys,
                  tie=arguments.tie, client=client, partitions=arguments.partitions)

    # Checks that need no cluster come first, so that a bad call fails at once.
    check_arguments(arguments.input, arguments.record_length, arguments.keys, arguments.tie)
    from distributed import Client, LocalCluster
    if arguments.scheduler:
        with Client(arguments.scheduler) as client:
            sort(client)
    else:
        workers = arguments.workers or os.cpu_count() or 1
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            sort(client)


def describe(error):
    if isinstance(error, OSError) and error.filename is not None:
        return f"{error.filename}: {error.strerror}"
    return str(error)


if __name__ == "__main__":
    sys.exit(main())
