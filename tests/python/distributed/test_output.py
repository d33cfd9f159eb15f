"""What the distributed sort's output replaces and keeps: links followed, devices and FIFOs
refused before any work, permissions, owner and hard links kept, the part private while it
is written, and parts left by a run that died removed by the next run to the same output."""

import fcntl
import os
import stat
import subprocess

import pytest

import fixrec.distributed
from conftest import reference_sort, write_records
from test_command import command, held_run, process_tree, refused_address
from test_sort_file import MIXED_KEYS, mixed_records

SORT = ["sort", "--record-length", "24", "--key", "0,3,char"]


@pytest.fixture
def source(tmp_path):
    return write_records(tmp_path / "in.dat", mixed_records(300))


def refused_run(output, source):
    """The command, its standard output a pipe, against a scheduler that refuses
    connections: an output error must come before that one."""
    return subprocess.run(command("--scheduler", refused_address(), *SORT, "-o", output,
                                  str(source)), capture_output=True, text=True, timeout=60)


def test_devices_and_fifos_are_refused_before_any_work(tmp_path, source):
    os.mkfifo(tmp_path / "fifo")
    os.symlink("fifo", tmp_path / "link-to-fifo")
    cases = [  # (output, the file that must stay as it is)
        (str(tmp_path / "fifo"), tmp_path / "fifo"),  # opening it would wait for a reader
        (str(tmp_path / "link-to-fifo"), tmp_path / "fifo"),  # the link leads to one
        ("/dev/full", "/dev/full"),  # a device: root could replace the node itself
        ("/dev/null", "/dev/null"),  # written by position: no device takes that
        ("/dev/stdout", None),  # standard output is a pipe
    ]
    for output, kept in cases:
        before = os.lstat(kept).st_mode if kept else None
        done = refused_run(output, source)
        assert done.returncode == 2, (output, done.stderr)
        assert f"{output}: not a regular file" in done.stderr, (output, done.stderr)
        assert "connection refused" not in done.stderr
        if kept:
            assert os.lstat(kept).st_mode == before, output
    assert sorted(os.listdir(tmp_path)) == ["fifo", "in.dat", "link-to-fifo"]


def test_standard_output_into_a_file_replaces_that_file(tmp_path, client, source):
    out = tmp_path / "out.dat"
    out.write_bytes(b"old")
    with open(out, "ab") as stdout:
        done = subprocess.run(command("--scheduler", client.scheduler.address, *SORT, "-o",
                                      "/dev/stdout", str(source)), stdout=stdout,
                              stderr=subprocess.PIPE, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert out.read_bytes() == reference_sort(source, 24, ["0,3,char"], "input")
    assert sorted(os.listdir(tmp_path)) == ["in.dat", "out.dat"]


def link(tmp_path, name, target):
    os.symlink(target, tmp_path / name)


REPLACED = [  # (output given, how the folder is prepared, the file that gets the records)
    pytest.param("link", lambda t: ((t / "file").write_bytes(b"x"), link(t, "link", "file")),
                 "file", id="link to a file"),
    pytest.param("link", lambda t: link(t, "link", "new"), "new", id="link to no file yet"),
    pytest.param("a", lambda t: ((t / "sub").mkdir(), (t / "sub" / "f").write_bytes(b"x"),
                                 link(t, "b", "sub/f"), link(t, "a", "b")),
                 "sub/f", id="chain of relative links"),
    pytest.param("sub/x", lambda t: ((t / "sub").mkdir(), link(t, "sub/x", "../file")),
                 "file", id="link that climbs out of its folder"),
]


@pytest.mark.parametrize("given,prepare,target", REPLACED)
def test_a_link_is_followed_and_stays_a_link(tmp_path, client, source, given, prepare,
                                             target):
    prepare(tmp_path)
    links = {p: os.readlink(p) for p in tmp_path.rglob("*") if p.is_symlink()}
    fixrec.distributed.sort_file(source, tmp_path / given, 24, MIXED_KEYS, client=client)
    assert (tmp_path / target).read_bytes() == reference_sort(source, 24, MIXED_KEYS, "input")
    assert {p: os.readlink(p) for p in tmp_path.rglob("*") if p.is_symlink()} == links
    assert not [p for p in tmp_path.rglob("*fixrec-part")]


def test_a_loop_of_links_is_refused(tmp_path, source):
    link(tmp_path, "a", "b")
    link(tmp_path, "b", "a")
    with pytest.raises(OSError, match="Too many levels of symbolic links"):
        fixrec.distributed.check_output(tmp_path / "a")


@pytest.mark.parametrize("mode", [0o600, 0o640, 0o604, 0o755])
def test_the_permissions_of_the_file_replaced_are_kept(tmp_path, client, source, mode):
    out = tmp_path / "out.dat"
    out.write_bytes(b"old")
    out.chmod(mode)
    fixrec.distributed.sort_file(source, out, 24, MIXED_KEYS, client=client)
    assert stat.S_IMODE(out.stat().st_mode) == mode
    assert out.read_bytes() == reference_sort(source, 24, MIXED_KEYS, "input")


def test_the_owner_of_the_file_replaced_is_kept(tmp_path, client, source):
    if os.geteuid() != 0:
        pytest.skip("only a privileged user gives a file to another owner")
    out = tmp_path / "out.dat"
    out.write_bytes(b"old")
    os.chown(out, 12345, 23456)
    fixrec.distributed.sort_file(source, out, 24, MIXED_KEYS, client=client)
    assert (out.stat().st_uid, out.stat().st_gid) == (12345, 23456)


def test_every_hard_link_sees_the_new_content(tmp_path, client, source):
    out = tmp_path / "out.dat"
    out.write_bytes(b"old content, longer than nothing" * 1000)  # longer than the records
    os.link(out, tmp_path / "other-name")
    inode = out.stat().st_ino
    fixrec.distributed.sort_file(source, out, 24, MIXED_KEYS, client=client)
    expected = reference_sort(source, 24, MIXED_KEYS, "input")
    assert out.read_bytes() == expected and (tmp_path / "other-name").read_bytes() == expected
    assert out.stat().st_ino == inode and out.stat().st_nlink == 2
    assert sorted(os.listdir(tmp_path)) == ["in.dat", "other-name", "out.dat"]


def test_the_input_is_not_overwritten_in_place(tmp_path, source):
    os.link(source, tmp_path / "other-name")
    before = source.read_bytes()
    with pytest.raises(fixrec.distributed.OutputRefused, match="in place: it is also the input"):
        fixrec.distributed.sort_file(source, tmp_path / "other-name", 24, MIXED_KEYS,
                                     client=None)
    done = refused_run(str(source), source)
    assert done.returncode == 2 and "it is also the input" in done.stderr, done.stderr
    assert source.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["in.dat", "other-name"]


def test_the_part_is_private_while_written_and_the_output_takes_the_usual_mode(tmp_path,
                                                                            source):
    process, hold = held_run(tmp_path, source, umask=0o022)
    parts = [p for p in tmp_path.iterdir() if p.name.endswith(".fixrec-part")]
    assert len(parts) == 1 and parts[0].name.startswith(".out.dat.")
    assert stat.S_IMODE(parts[0].stat().st_mode) == 0o600
    hold.touch()
    _, errors = process.communicate(timeout=120)
    assert process.returncode == 0, errors
    assert stat.S_IMODE((tmp_path / "out.dat").stat().st_mode) == 0o644


def make_part(folder, name):
    path = folder / name
    path.write_bytes(b"part of a run")
    return path


def test_parts_whose_run_died_are_removed_by_the_next_run(tmp_path, client, source):
    stale = make_part(tmp_path, ".out.dat.ab12_xyz.fixrec-part")  # nobody holds its lock
    live = make_part(tmp_path, ".out.dat.cd34_xyz.fixrec-part")
    another = make_part(tmp_path, ".out.dat2.ef56_xyz.fixrec-part")  # of another output
    unlike = make_part(tmp_path, ".out.dat.toolongname.fixrec-part")  # not a part's name
    with open(live, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)  # a run that is still writing it
        fixrec.distributed.sort_file(source, tmp_path / "out.dat", 24, MIXED_KEYS,
                                     client=client)
    assert not stale.exists()
    assert live.exists() and another.exists() and unlike.exists()


def test_a_killed_run_leaves_a_part_that_the_next_run_removes(tmp_path, client, source):
    process, _ = held_run(tmp_path, source)
    tree = process_tree(process.pid)
    for pid in tree:  # the command and its local cluster, as SIGKILL of a session would
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    process.communicate(timeout=60)
    assert [p.name for p in tmp_path.iterdir() if p.name.endswith(".fixrec-part")]
    fixrec.distributed.sort_file(source, tmp_path / "out.dat", 24, MIXED_KEYS, client=client)
    assert sorted(os.listdir(tmp_path)) == ["hold.started", "in.dat", "out.dat"]


def test_a_link_planted_in_a_shared_folder_by_another_user_is_not_followed(tmp_path, source):
    if os.geteuid() != 0:
        pytest.skip("only a privileged user makes a link owned by another user")
    shared = tmp_path / "shared"
    shared.mkdir()
    shared.chmod(0o1777)  # sticky, everyone may write: as /tmp
    victim = tmp_path / "victim"
    victim.write_bytes(b"kept")
    cases = [  # (link, its owner, followed): the owner of the folder is this user
        ("planted", 12345, False),  # another user's link
        ("own", os.geteuid(), True),
    ]
    for name, owner, followed in cases:
        os.symlink(victim, shared / name)
        os.lchown(shared / name, owner, owner)
        if followed:
            fixrec.distributed.check_output(shared / name)
        else:
            with pytest.raises(PermissionError, match=str(shared / name)):
                fixrec.distributed.check_output(shared / name)
        assert (shared / name).is_symlink() and victim.read_bytes() == b"kept"
    assert sorted(os.listdir(shared)) == ["own", "planted"]
