"""The command as a Unix tool: what it refuses before any cluster work, how it fails when
the cluster cannot be reached or started, what a local cluster exposes, and what a signal
leaves behind."""

import http.client
import os
import resource
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

import pytest

from conftest import reference_sort, write_records
from test_sort_file import mixed_records

HERE = os.path.dirname(os.path.abspath(__file__))
SORT = ["sort", "--record-length", "24", "--key", "0,3,char"]


def command(*arguments, **options):
    return [sys.executable, "-m", "fixrec.distributed", *arguments]


def run(*arguments, stdin=None, env=None):
    return subprocess.run(command(*arguments), capture_output=True, text=True, stdin=stdin,
                          env=env, timeout=120)


def refused_address():
    """A loopback address where nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"tcp://127.0.0.1:{probe.getsockname()[1]}"


@pytest.fixture
def source(tmp_path):
    return write_records(tmp_path / "in.dat", mixed_records(100))


def make_read_only_folder(tmp_path):
    folder = tmp_path / "locked"
    folder.mkdir()
    folder.chmod(0o555)
    try:  # privileged users write anyway: nothing to refuse then
        (folder / "probe").touch()
    except PermissionError:
        return str(folder / "out.dat")
    pytest.skip("this user may write into a read-only folder")


OUTPUTS = [  # (output, given relative to tmp_path, words of the message after the path)
    pytest.param("missing/out.dat", "No such file or directory", id="missing folder"),
    pytest.param(make_read_only_folder, "Permission denied", id="read-only folder"),
    pytest.param(".", "is a folder", id="dot"),
    pytest.param("sub/", "is a folder", id="folder with a slash"),
    pytest.param("sub", "is a folder", id="folder"),
]


@pytest.mark.parametrize("output,reason", OUTPUTS)
def test_output_is_checked_before_the_cluster_and_named(tmp_path, source, output, reason):
    (tmp_path / "sub").mkdir()
    output = output(tmp_path) if callable(output) else output
    # The scheduler refuses connections: an output error must come before that one.
    done = subprocess.run(command("--scheduler", refused_address(), *SORT, "-o", output,
                                  str(source)), capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert f"fixrec.distributed: {output}: " in done.stderr and reason in done.stderr
    assert "fixrec-part" not in done.stderr
    assert sorted(os.listdir(tmp_path)) == sorted(["in.dat", "sub"] + (
        ["locked"] if "locked" in output else []))


def test_inputs_that_are_not_files_are_refused(tmp_path, source):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    cases = [  # (input argument, standard input, words of the message)
        ("/dev/stdin", subprocess.PIPE, "/dev/stdin: not a regular file"),
        (str(fifo), None, f"{fifo}: not a regular file"),
        ("-", None, "input '-': standard input cannot be used"),
    ]
    for name, stdin, message in cases:
        done = subprocess.run(command("--scheduler", refused_address(), *SORT, "-o",
                                      str(tmp_path / "out.dat"), name), input="",
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 2 and message in done.stderr, (name, done.stderr)
    done = run("--scheduler", refused_address(), *SORT, "-o", "-", str(source))
    assert done.returncode == 2 and "output '-': standard output cannot be used" in done.stderr
    assert sorted(os.listdir(tmp_path)) == ["fifo", "in.dat"]


def test_unreachable_scheduler_is_named(tmp_path, source):
    for address, message in [(refused_address(), "connection refused"),
                             ("tcp://no-such-host.invalid:8786", "unknown host")]:
        done = run("--scheduler", address, *SORT, "-o", str(tmp_path / "out.dat"), str(source))
        assert done.returncode == 2
        assert f"scheduler {address}: {message}" in done.stderr, done.stderr
    assert os.listdir(tmp_path) == ["in.dat"]


def worker_environment(preload, **extra):
    """The environment of a command whose workers load preload, which Dask reports at
    level info: only warnings and errors are shown."""
    return {**os.environ, "DASK_DISTRIBUTED__WORKER__PRELOAD": f'["{preload}"]',
            "DASK_LOGGING__DISTRIBUTED": "warning", **extra}


def test_cluster_that_never_comes_up_fails_within_the_start_timeout(tmp_path, source):
    dying = tmp_path / "dying_worker.py"
    dying.write_text("import os\n\ndef dask_setup(worker):\n    os._exit(1)\n")
    done = run("--workers", "1", *SORT, "--start-timeout", "5", "-o",
               str(tmp_path / "out.dat"), str(source), env=worker_environment(dying))
    assert done.returncode == 2
    assert "the local cluster of 1 workers did not start within 5 s" in done.stderr
    assert sorted(os.listdir(tmp_path)) == ["dying_worker.py", "in.dat"]


def wait_for(path, process):
    deadline = time.monotonic() + 120
    while not path.exists():
        assert process.poll() is None, process.communicate()
        assert time.monotonic() < deadline, f"{path} never appeared"
        time.sleep(0.1)


def as_a_job(umask):
    """In the child before the command starts: Ctrl-C as a terminal job gets it (a test
    run in the background may have inherited it ignored), and the umask given."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    if umask is not None:
        os.umask(umask)


def held_run(tmp_path, source, workers="1", umask=None, preload="held_partitions.py",
             arguments=(), **options):
    """The command on a local cluster whose partition sorts are held by the preload; it
    returns once the first one has started. The command runs in a session of its own, as
    a job of a terminal does, which a signal to its process group reaches whole."""
    hold = tmp_path / "hold"
    # An HTTP request on a Dask port reads as a frame of absurd length: Dask refuses it
    # when the allocation fails, which the address sanitizer must let happen.
    sanitizer = os.environ.get("ASAN_OPTIONS", "") + ":allocator_may_return_null=1"
    process = subprocess.Popen(
        command("--workers", workers, *SORT, *arguments, "-o", str(tmp_path / "out.dat"),
                str(source)),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True,
        preexec_fn=lambda: as_a_job(umask),
        env=worker_environment(os.path.join(HERE, preload), FIXREC_TEST_HOLD=str(hold),
                               ASAN_OPTIONS=sanitizer, **options))
    wait_for(tmp_path / "hold.started", process)
    return process, hold


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT],
                         ids=lambda n: signal.Signals(n).name)
def test_signal_mid_run_leaves_nothing_behind(tmp_path, source, number):
    process, _ = held_run(tmp_path, source)
    assert any(name.endswith(".fixrec-part") for name in os.listdir(tmp_path))
    process.send_signal(number)
    _, errors = process.communicate(timeout=120)
    assert process.returncode == 128 + number, errors
    assert sorted(os.listdir(tmp_path)) == ["hold.started", "in.dat"]


def process_tree(root):
    """root and every process descended from it."""
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            continue
    tree, grown = {root}, True
    while grown:
        found = {pid for pid, parent in parents.items() if parent in tree} - tree
        tree |= found
        grown = bool(found)
    return tree


def listening_sockets(pids):
    """(address as in /proc/net, port) of every listening TCP socket the processes hold."""
    inodes = set()
    for pid in pids:
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(int(target[8:-1]))
        except OSError:
            continue
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as lines:
            next(lines)
            for line in lines:
                fields = line.split()
                if fields[3] == "0A" and int(fields[9]) in inodes:  # 0A: listening
                    address, port = fields[1].split(":")
                    found.append((address, int(port, 16)))
    return found


PAGES = ["/info/main/workers.html", "/json/identity.json", "/health", "/metrics",
         "/sitemap.json", "/status"]


def test_local_cluster_listens_on_loopback_only_and_serves_no_pages(tmp_path, source):
    process, hold = held_run(tmp_path, source, workers="2")
    try:
        sockets = listening_sockets(process_tree(process.pid))
        assert sockets
        assert all(address == "0100007F" for address, _ in sockets), sockets
        for _, port in sockets:
            for page in PAGES:
                try:
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}{page}", timeout=5):
                        pytest.fail(f"port {port} serves {page}")
                except urllib.error.HTTPError as error:
                    assert error.code == 404, (port, page)
                except (urllib.error.URLError, http.client.HTTPException, OSError):
                    pass  # not an HTTP server at all
    finally:
        hold.touch()
        _, errors = process.communicate(timeout=120)
    assert process.returncode == 0, errors


ARGUMENTS = [  # (arguments before the sort's, arguments of the sort, words of the message)
    pytest.param([], ["--start-timeout", "inf"], "--start-timeout: expected seconds above 0",
                 id="infinite start timeout"),
    pytest.param([], ["--start-timeout", "1e308"], "not '1e308'", id="start timeout too long"),
    pytest.param([], ["--start-timeout", "nan"], "not 'nan'", id="start timeout not a number"),
    pytest.param([], ["--start-timeout", "0"], "not '0'", id="no time to start"),
    pytest.param([], ["--start-timeout", "-5"], "not '-5'", id="negative start timeout"),
    pytest.param([], ["--progress-timeout", "0"], "--progress-timeout: expected seconds",
                 id="no time for a task"),
    pytest.param([], ["--progress-timeout", "1e6"], "at most 86400", id="longer than a day"),
    pytest.param(["--workers", "100000"], [], "this machine starts at most",
                 id="more workers than the machine starts"),
    pytest.param(["--workers", "0"], [], "expected a positive whole number", id="no workers"),
    pytest.param(["--scheduler", ""], [], "--scheduler: expected the scheduler's address",
                 id="empty scheduler address"),
    pytest.param(["--scheduler", "  "], [], "not an empty text", id="blank scheduler address"),
]


@pytest.mark.parametrize("before,after,message", ARGUMENTS)
def test_arguments_that_make_no_sense_are_refused(tmp_path, source, before, after, message):
    done = subprocess.run(command(*before, *SORT, *after, "-o", str(tmp_path / "out.dat"),
                                  str(source)), capture_output=True, text=True, timeout=60)
    assert done.returncode == 2, done.stderr
    *usage, last = done.stderr.splitlines()  # the usage, then one line of error
    assert message in last and ": error: argument " in last, done.stderr
    assert usage[0].startswith("usage: ") and all(line.startswith(" ") for line in usage[1:])
    assert sorted(os.listdir(tmp_path)) == ["in.dat"]


def test_workers_stay_within_the_process_limit(tmp_path, source):
    # About 16 threads a worker: a limit of 64 processes starts at most 4 workers.
    hard = resource.getrlimit(resource.RLIMIT_NPROC)[1]
    if hard != resource.RLIM_INFINITY and hard < 64:
        pytest.skip(f"the process limit cannot be raised to 64 (hard limit {hard})")

    def limit():
        resource.setrlimit(resource.RLIMIT_NPROC,
                           (64, resource.getrlimit(resource.RLIMIT_NPROC)[1]))

    for workers, refused in [("5", True), ("4", False)]:
        done = subprocess.run(command("--workers", workers, "--help"), capture_output=True,
                              text=True, timeout=60, preexec_fn=limit)
        assert (done.returncode == 2) == refused, (workers, done.stderr)
        assert ("this machine starts at most 4" in done.stderr) == refused, done.stderr


def descendants(pid):
    children = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as listed:
            children += [int(child) for child in listed.read().split()]
    return children + [d for child in children for d in descendants(child)]


def ignores_sigint(pid):
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status if ":" in line)
    return bool(int(fields["SigIgn"], 16) & (1 << (signal.SIGINT - 1)))


def test_ctrl_c_prints_one_line_and_leaves_nothing(tmp_path, source):
    (tmp_path / "tmp").mkdir()
    process, _ = held_run(tmp_path, source, workers="3", TMPDIR=str(tmp_path / "tmp"))
    assert len(os.listdir(tmp_path / "tmp")) == 1  # the cluster's own folder
    # However late the command stops them, the workers print nothing of a Ctrl-C.
    workers = descendants(process.pid)
    assert len(workers) >= 3 and all(ignores_sigint(pid) for pid in workers), workers
    assert not ignores_sigint(process.pid)
    os.killpg(process.pid, signal.SIGINT)  # the terminal's Ctrl-C reaches the whole job
    _, errors = process.communicate(timeout=120)
    assert process.returncode == 128 + signal.SIGINT, errors
    assert errors.splitlines() == ["python3 -m fixrec.distributed: interrupted"]
    assert sorted(os.listdir(tmp_path)) == ["hold.started", "in.dat", "tmp"]
    assert os.listdir(tmp_path / "tmp") == []


def test_a_stopped_worker_fails_the_run_naming_the_task(tmp_path, source):
    # The first partition sort stops its worker with SIGSTOP; the other worker sorts the
    # rest, then nothing more finishes.
    process, _ = held_run(tmp_path, source, workers="2", preload="stopped_partition.py",
                          arguments=["--partitions", "4", "--progress-timeout", "3"])
    cluster = process_tree(process.pid) - {process.pid}
    try:
        _, errors = process.communicate(timeout=120)
    finally:
        for pid in cluster:  # a stopped worker the command left would stay for ever
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    assert process.returncode == 2, errors
    assert "no task finished within 3 s (a worker may be stopped or stuck); waiting for " \
           "sort partition" in errors, errors
    assert sorted(os.listdir(tmp_path)) == ["hold.started", "in.dat"]


def test_the_local_cluster_keeps_its_files_in_a_private_folder_of_its_own(tmp_path, source):
    temporary = tmp_path / "tmp"
    temporary.mkdir(mode=0o1777)
    temporary.chmod(0o1777)  # a shared temporary folder, as /tmp is
    record = tmp_path / "worker-folders"
    done = subprocess.run(command("--workers", "2", *SORT, "-o", str(tmp_path / "out.dat"),
                                  str(source)), capture_output=True, text=True, timeout=120,
                          env=worker_environment(os.path.join(HERE, "worker_folder.py"),
                                                 TMPDIR=str(temporary),
                                                 FIXREC_TEST_RECORD=str(record)))
    assert done.returncode == 0, done.stderr
    folders = [line.split() for line in record.read_text().splitlines()]
    assert len(folders) == 2
    for folder, mode, owner in folders:
        assert os.path.dirname(os.path.dirname(folder)).startswith(str(temporary / "fixrec-"))
        assert (int(mode, 8), int(owner)) == (0o700, os.geteuid()), folder
    assert len({os.path.dirname(os.path.dirname(folder)) for folder, _, _ in folders}) == 1
    assert os.listdir(temporary) == []  # removed at the end; no dask-worker-space


def test_without_keys_the_whole_record_is_the_key(tmp_path):
    records = mixed_records(400)
    records[:, 10:] = records[::-1, 10:]  # equal keys of the usual fields, whole records differ
    source = write_records(tmp_path / "in.dat", records)
    done = run("--workers", "2", "sort", "--record-length", "24", "--tie", "reverse", "-o",
               str(tmp_path / "out.dat"), str(source))
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out.dat").read_bytes() == reference_sort(source, 24, [], "reverse")
