"""The command's Dask cluster: a local one that listens on the loopback interface only and
serves no HTTP pages, or a running one reached at an address; every wait is bounded."""

import contextlib
import logging
import multiprocessing
import shutil
import socket
import tempfile
import threading

# Workers leave a terminal's Ctrl-C to the command (see the module).
_QUIET_WORKER = "fixrec.distributed._quiet_worker"

START_TIMEOUT = 60.0  # seconds for a local cluster to come up
CONNECT_TIMEOUT = 10.0  # seconds for a running scheduler to answer

# Dask starts an HTTP server on the scheduler and on every worker whatever the dashboard
# settings; with no routes it serves no page (no logs, stacks or task details), and once
# the cluster is up the servers are stopped.
_NO_HTTP_PAGES: dict = {"distributed.scheduler.http.routes": [], "distributed.worker.http.routes": []}
_LOOPBACK = "127.0.0.1"


class ClusterError(RuntimeError):
    """The cluster could not be started or reached; the message says why. abandoned: a
    start that never ended was left behind (its threads would hold up the interpreter's
    exit), so the process should end with os._exit once it has reported."""

    def __init__(self, message, abandoned=False):
        super().__init__(message)
        self.abandoned = abandoned


@contextlib.contextmanager
def local_cluster(workers, timeout=START_TIMEOUT, **options):
    """A Client of a new local cluster of workers processes, closed on leaving. Raises
    ClusterError when the cluster is not up within timeout seconds (a worker that dies
    while starting leaves Dask waiting for it for ever). The cluster keeps its files in a
    folder of its own (mkdtemp: private, a new name each run), removed on leaving: in a
    shared temporary folder, a fixed name could be taken first by another user."""
    with _private_folder() as folder:
        with _started(workers, timeout, folder, options) as client:
            yield client


@contextlib.contextmanager
def _private_folder():
    folder = tempfile.mkdtemp(prefix="fixrec-dask-")
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def _started(workers, timeout, folder, options):
    import dask
    from distributed import Client, LocalCluster

    with dask.config.set({**_NO_HTTP_PAGES, "temporary-directory": folder}):
        started = {}

        # The workers' own preload first, then any the configuration names.
        preload = [_QUIET_WORKER, *dask.config.get("distributed.worker.preload", [])]

        def start():
            try:
                started["cluster"] = LocalCluster(
                    n_workers=workers, threads_per_worker=1, processes=True, host=_LOOPBACK,
                    dashboard_address=f"{_LOOPBACK}:0",
                    worker_dashboard_address=f"{_LOOPBACK}:0",
                    scheduler_kwargs={"dashboard": False}, local_directory=folder,
                    silence_logs=logging.ERROR, preload=preload, **options)
            except BaseException as error:  # handed to the waiting thread
                started["error"] = error

        # The start runs in a daemon thread so that a start that never ends cannot keep
        # the command from reporting and exiting.
        starter = threading.Thread(target=start, name="fixrec-cluster-start", daemon=True)
        starter.start()
        starter.join(timeout)
        if starter.is_alive():
            for child in multiprocessing.active_children():  # the workers started so far
                child.kill()
            raise ClusterError(f"the local cluster of {workers} workers did not start within "
                               f"{timeout:g} s (a worker may have died while starting)",
                               abandoned=True)
        if "error" in started:
            raise ClusterError(f"the local cluster did not start: {started['error']}")
        with started["cluster"] as cluster, Client(cluster, timeout=timeout) as client:
            # What is left of the HTTP servers (an index of no pages) goes too.
            client.run_on_scheduler(_stop_scheduler_http)
            client.run(_stop_worker_http)
            yield client


def _stop_scheduler_http(dask_scheduler):
    dask_scheduler.http_server.stop()


def _stop_worker_http(dask_worker):
    dask_worker.http_server.stop()


@contextlib.contextmanager
def connect(address, timeout=CONNECT_TIMEOUT):
    """A Client of the running scheduler at address. A host that does not resolve or a
    refused connection fail at once; a scheduler that does not answer, within timeout."""
    from distributed import Client

    _probe(address, timeout)
    try:
        client = Client(address, timeout=timeout)
    except OSError as error:
        raise ClusterError(f"scheduler {address}: no answer within {timeout:g} s ({error})") \
            from None
    with client:
        yield client


def _probe(address, timeout):
    from distributed.comm.addressing import parse_address, parse_host_port

    scheme, location = parse_address(address)
    if scheme != "tcp":
        return  # other transports are left to Dask's own bounded connect
    try:
        host, port = parse_host_port(location)
    except ValueError as error:
        raise ClusterError(f"scheduler {address}: {error}") from None
    try:
        addresses = socket.getaddrinfo(host, port, type=socket.SOCK_STREAM)
    except socket.gaierror as error:
        raise ClusterError(f"scheduler {address}: unknown host {host} ({error.strerror})") \
            from None
    family, kind, protocol, _, target = addresses[0]
    with socket.socket(family, kind, protocol) as probe:
        probe.settimeout(timeout)
        try:
            probe.connect(target)
        except ConnectionRefusedError:
            raise ClusterError(f"scheduler {address}: connection refused") from None
        except socket.timeout:
            raise ClusterError(f"scheduler {address}: no answer within {timeout:g} s") from None
        except OSError as error:
            raise ClusterError(f"scheduler {address}: {error.strerror}") from None
