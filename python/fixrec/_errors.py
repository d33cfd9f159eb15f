"""The libraries' status codes as exceptions."""

from . import _fixrec

SORT_OUT_OF_MEMORY = -14
HASH_OUT_OF_MEMORY = -4


class SortError(ValueError):
    """A bad argument refused by the sort library; code is its SortStatus."""

    def __init__(self, code):
        super().__init__(_fixrec.sort_error_text(code))
        self.code = code


class SearchError(ValueError):
    """A bad argument refused by the search library; code is its outcome code."""

    def __init__(self, code):
        super().__init__(_fixrec.search_error_text(code))
        self.code = code


def raise_for_sort(code):
    if code == SORT_OUT_OF_MEMORY:
        raise MemoryError(_fixrec.sort_error_text(code))
    if code < 0:
        raise SortError(code)


def raise_for_search(code):
    if code == HASH_OUT_OF_MEMORY:
        raise MemoryError(_fixrec.search_error_text(code))
    if code < 0:
        raise SearchError(code)
