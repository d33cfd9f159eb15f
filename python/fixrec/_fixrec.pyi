# Types of the binding module _fixrec (internal; use the fixrec package). Functions return
# the libraries' status codes; the package turns them into exceptions. mypy.stubtest checks
# this file against the built module, so every name the module exports is listed here.
from typing import Optional, Sequence, Tuple

import numpy as np
import numpy.typing as npt

_KeyTuple = Tuple[int, int, int, int]

SORT_OK: int
SORT_NULL_TABLE: int
SORT_BAD_RECORD_LENGTH: int
SORT_BAD_RECORD_COUNT: int
SORT_BAD_KEY_COUNT: int
SORT_KEY_OUTSIDE_RECORD: int
SORT_BAD_KEY_LENGTH: int
SORT_BAD_KEY_DIRECTION: int
SORT_BAD_KEY_TYPE: int
SORT_BAD_TIE_ORDER: int
SORT_OUT_OF_MEMORY: int
SORT_BAD_FIELD: int
SORT_BAD_KEY_TYPE_LENGTH: int
SORT_BAD_THREAD_COUNT: int
SORT_MAX_RECORD_LENGTH: int
SORT_MAX_KEY_COUNT: int
SORT_MAX_THREAD_COUNT: int
SORT_KEY_UNSIGNED: int
SORT_KEY_SIGNED: int
SORT_KEY_CHARACTERS: int
SORT_KEY_UNSIGNED_BE: int
SORT_KEY_SIGNED_BE: int
SORT_KEY_FLOAT: int
SORT_KEY_FLOAT_BE: int
SORT_KEY_PACKED: int
SORT_KEY_ZONED: int
SORT_KEY_DECIMAL: int
SORT_KEY_DECIMAL_EBCDIC: int
SORT_KEY_TIME: int
SORT_ASCENDING: int
SORT_DESCENDING: int
SORT_TIE_INPUT_ORDER: int
SORT_TIE_SPEED: int
SORT_TIE_REVERSE_ORDER: int
HASH_OK: int
HASH_OUT_OF_MEMORY: int
HASH_BAD_PARAMETER: int
HASH_BAD_KEY_LENGTH: int
HASH_KEY_OUTSIDE_RECORD: int
HASH_BAD_RECORD_COUNT: int
HASH_BAD_RECORD_LENGTH: int
HASH_KEY_LENGTH_MISMATCH: int
HASH_MAX_RECORD_LENGTH: int

def sort(view: npt.NDArray[np.uint8], record_length: int, keys: Sequence[_KeyTuple],
         tie: int, threads: int = 1) -> int: ...
def argsort(view: npt.NDArray[np.uint8], record_length: int, keys: Sequence[_KeyTuple],
            tie: int, threads: int = 1) -> Tuple[int, Optional[npt.NDArray[np.int64]]]: ...
def is_sorted(view: npt.NDArray[np.uint8], record_length: int,
              keys: Sequence[_KeyTuple]) -> int: ...
def find_bad_field(view: npt.NDArray[np.uint8], record_length: int,
                   keys: Sequence[_KeyTuple]) -> Tuple[int, int, int]: ...
def join(left_view: npt.NDArray[np.uint8], left_record_length: int, left_keys: Sequence[_KeyTuple],
         right_view: npt.NDArray[np.uint8], right_record_length: int,
         right_keys: Sequence[_KeyTuple], keep_left: bool, keep_right: bool,
         threads: int = 1) -> Tuple[int, int, Optional[npt.NDArray[np.int64]],
                                    Optional[npt.NDArray[np.int64]]]: ...
def sort_error_text(code: int) -> str: ...
def copy_records(records: np.ndarray) -> npt.NDArray[np.uint8]: ...
def scan_records(view: npt.NDArray[np.uint8], record_format: str, max_length: int,
                 name: str) -> Tuple[Optional[str], Optional[npt.NDArray[np.int64]],
                                     Optional[npt.NDArray[np.int64]]]: ...
def parse_key_text(text: str) -> Tuple[Optional[str], Optional[_KeyTuple]]: ...
def distinct_objects(objects: npt.NDArray[np.object_]) -> Tuple[npt.NDArray[np.int64],
                                                              npt.NDArray[np.int64]]: ...

class SearchIndex:
    @property
    def closed(self) -> bool: ...
    @property
    def key_length(self) -> int: ...
    def find(self, key: bytes) -> Tuple[int, Optional[npt.NDArray[np.int64]]]: ...
    def close(self) -> None: ...

def build_search_index(view: npt.NDArray[np.uint8], record_length: int, key_position: int,
                       key_length: int) -> Tuple[int, Optional[SearchIndex]]: ...
def search_error_text(code: int) -> str: ...
def encode_text(text: str, charset: str) -> Tuple[Optional[str], Optional[bytes], int]: ...
