"""The distributed sort's output: written whole under a hidden name beside it and renamed
over it when complete, or written in place, with what the fixrec program keeps of the file
it replaces.

The promise. Until commit returns, the output keeps what it held or stays absent; then it
holds the whole new content, on the disk before it took the name, with the old file's
permissions and, where this process may set it, its owner. A symbolic link is followed to
where it points, also when that does not exist yet. The part file is private (0600) while
the workers write it, and locked (flock) by the process that made it: a part whose maker
died (SIGKILL, a crash) is no longer locked, and the next run to the same output removes it.

Writing in place. When the output has other hard links, which must see the new content, or
when its folder takes no new files but the file itself may be written, the workers write
the file itself; a failure then leaves it incomplete (the message says so). The input
cannot be written in place: tasks that read it may run again after others wrote."""

import errno
import fcntl
import os
import re
import stat
import tempfile

MOST_LINKS = 40  # symbolic links followed before the path counts as a loop, as the system
PART_SUFFIX = ".fixrec-part"
_RANDOM_LENGTH = 8  # the characters mkstemp puts between prefix and suffix
_RANDOM_CHARACTERS = "[a-z0-9_]"
_CANNOT_CREATE_BESIDE = (errno.EACCES, errno.EPERM, errno.EROFS)


class OutputRefused(ValueError):
    """The output is not a file that can take the sort's records (a device, a FIFO, the
    input written in place); the message names the path given and the reason."""


def may_follow(link, info):
    """The rule by which the system guards shared folders such as /tmp against planted
    links: a link in a sticky folder that everyone may write is followed only by its owner
    or when the folder's owner owns it too. info: the link's lstat."""
    try:
        folder = os.stat(os.path.dirname(link) or ".")
    except OSError:
        return True  # the open fails then
    shared = folder.st_mode & stat.S_ISVTX and folder.st_mode & stat.S_IWOTH
    return not shared or info.st_uid in (os.geteuid(), folder.st_uid)


def follow_links(path):
    """path with symbolic links followed, the last component only, as the fixrec program
    does: to where the last link points, also when that does not exist yet. A link that
    may_follow refuses raises PermissionError."""
    for followed in range(MOST_LINKS + 1):
        try:
            info = os.lstat(path)
        except OSError:
            return path
        if not stat.S_ISLNK(info.st_mode):
            return path
        if followed == MOST_LINKS:
            break
        if not may_follow(path, info):
            raise PermissionError(errno.EACCES, "a link in a shared folder that neither this "
                                  "user nor the folder's owner made", path)
        link = os.readlink(path)
        path = link if link.startswith("/") else os.path.join(os.path.dirname(path), link)
    raise OSError(errno.ELOOP, os.strerror(errno.ELOOP), path)


def _default_mode():
    umask = os.umask(0)
    os.umask(umask)
    return 0o666 & ~umask


def _part_prefix(folder, name):
    """"." + name + ".", name cut so that the part's whole name fits the folder's longest."""
    try:
        longest = os.pathconf(folder, "PC_NAME_MAX")
    except OSError:
        longest = 255
    room = longest - 2 - _RANDOM_LENGTH - len(PART_SUFFIX)
    return f".{name[:room]}."


def _same_file(a, b):
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def remove_stale_parts(folder, prefix):
    """Removes this user's parts of one output whose maker is gone: their lock is free.
    Returns the number removed. A part being written stays: its maker holds the lock."""
    pattern = re.compile(re.escape(prefix) + _RANDOM_CHARACTERS + "{%d}" % _RANDOM_LENGTH +
                         re.escape(PART_SUFFIX))
    try:
        names = [name for name in os.listdir(folder) if pattern.fullmatch(name)]
    except OSError:
        return 0
    removed = 0
    for name in names:
        path = os.path.join(folder, name)
        try:
            descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK |
                                 os.O_CLOEXEC)
        except OSError:
            continue
        try:
            info = os.fstat(descriptor)
            if not stat.S_ISREG(info.st_mode) or info.st_uid != os.geteuid():
                continue
            fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # Locked: no run writes it. Remove it if the name is still this file's.
            if _same_file(os.lstat(path), info):
                os.unlink(path)
                removed += 1
        except OSError:
            continue
        finally:
            os.close(descriptor)
    return removed


class Output:
    """The file the workers write (`path`, absolute) and that becomes the output given.

    Parameters
    ----------
    given : path
        The output as the user gave it; errors name it.
    source : path, optional
        The input, which must not be written in place.

    Raises
    ------
    IsADirectoryError, PermissionError, OSError
        A folder given as the output, a file this user may not write, a folder that takes
        no new file and no file to write in place; named by the path given.
    OutputRefused
        A device, FIFO or socket (the workers write by position), or the input written in
        place.
    """

    def __init__(self, given, source=None):
        self.given = os.fspath(given)
        self.in_place = False
        self._descriptor = -1
        self._part = None
        self._existed = False
        self._owner = (-1, -1)
        self._mode = _default_mode()
        info = self._inspect()
        try:
            target = follow_links(self.given)
        except OSError as error:  # named by the path given, not a link on the way
            raise type(error)(error.errno, error.strerror, self.given) from None
        if info is not None:
            try:  # /dev/stdout of a deleted file, say: no name to replace
                found = os.stat(target)
            except OSError:
                found = None
            if found is None or not _same_file(found, info):
                raise OutputRefused(f"{self.given}: the file it names has no name to replace")
        self.path = os.path.join(os.getcwd(), target)
        if info is not None:
            self._existed = True
            self._owner = (info.st_uid, info.st_gid)
            self._mode = stat.S_IMODE(info.st_mode)
            self.in_place = info.st_nlink > 1  # every name of the file sees the new content
        if not self.in_place:
            self._create_part(info)
        if self.in_place:
            self._check_not_input(source)
            self._descriptor = self._open(self.path, os.O_WRONLY)

    def _inspect(self):
        """The output's stat (links followed), None when it does not exist yet."""
        text = self.given
        try:
            info = os.stat(text)
        except FileNotFoundError:
            info = None
        except NotADirectoryError:
            info = None  # a missing folder fails when the part is made
        except OSError as error:
            raise OSError(error.errno, error.strerror, text) from None
        if info is None:
            if text.endswith(os.sep):
                raise IsADirectoryError(errno.EISDIR, "is a folder; give the name of a file",
                                        text)
            return None
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(errno.EISDIR, "is a folder; give the name of a file", text)
        if not stat.S_ISREG(info.st_mode):
            raise OutputRefused(f"{text}: not a regular file (a device, FIFO or socket); the "
                                "workers write the output by position, so give a file")
        if not os.access(text, os.W_OK):
            raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), text)
        return info

    def _create_part(self, info):
        folder, name = os.path.split(self.path)
        prefix = _part_prefix(folder, name)
        remove_stale_parts(folder, prefix)
        while self._part is None:
            try:
                descriptor, part = tempfile.mkstemp(prefix=prefix, suffix=PART_SUFFIX,
                                                    dir=folder)
            except OSError as error:
                if info is not None and error.errno in _CANNOT_CREATE_BESIDE:
                    self.in_place = True
                    return
                raise OSError(error.errno, f"cannot create a file in {folder}: "
                              f"{error.strerror}", self.given) from None
            try:
                fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
                # Another run may have taken the new part for stale before it was locked.
                if _same_file(os.lstat(part), os.fstat(descriptor)):
                    self._descriptor, self._part = descriptor, part
                    continue
            except OSError:
                pass
            os.close(descriptor)

    def _check_not_input(self, source):
        if source is None:
            return
        try:
            same = _same_file(os.stat(source), os.stat(self.path))
        except OSError:
            return
        if same:
            raise OutputRefused(f"cannot sort into {self.given} in place: it is also the input "
                                "(it has other hard links, or its folder takes no new files); "
                                "write the output elsewhere")

    def _open(self, path, flags):
        try:
            return os.open(path, flags | os.O_CLOEXEC)
        except OSError as error:
            raise OSError(error.errno, error.strerror, self.given) from None

    @property
    def written(self):
        """The file the workers write: the part, or the output itself in place."""
        return self._part if self._part is not None else self.path

    def reserve(self, size):
        """Makes the part size bytes long, so that every task writes within it."""
        if not self.in_place:
            self._call(os.ftruncate, size)

    def commit(self, size):
        """Completes the output, size bytes long, and gives it its name (in place: its
        size). Raises OSError naming the output; the part is then still to abandon."""
        if self.in_place:
            self._call(os.ftruncate, size)
            self._call(os.fsync)
            self.close()
            return
        self._call(os.fsync)
        if self._existed:
            try:
                os.fchown(self._descriptor, *self._owner)
            except PermissionError:
                pass  # another user's file: it becomes this user's, as any new file would
        self._call(os.fchmod, self._mode)
        folder = os.path.dirname(self.path)
        try:
            os.rename(self._part, self.path)
        except OSError as error:
            raise OSError(error.errno, f"cannot replace: {error.strerror}", self.given) \
                from None
        self._part = None
        self.close()
        try:  # the new name itself reaches the disk
            descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        except OSError:
            return
        try:
            os.fsync(descriptor)
        finally:
            os.close(descriptor)

    def _call(self, function, *arguments):
        try:
            function(self._descriptor, *arguments)
        except OSError as error:
            detail = " (it was being written in place and is incomplete)" if self.in_place \
                else ""
            raise OSError(error.errno, error.strerror + detail, self.given) from None

    def close(self):
        if self._descriptor >= 0:
            os.close(self._descriptor)
        self._descriptor = -1

    def abandon(self):
        """Removes an uncommitted part (in place: the file stays as the tasks left it).
        Idempotent."""
        if self._part is not None:
            try:
                os.unlink(self._part)
            except FileNotFoundError:
                pass
            self._part = None
        self.close()
