"""zstd frames spelled from the format's rules, the bodies that carry them and the messages
that carry a body: what the tests reading frames through every road share. run.py puts this
folder on sys.path."""
from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

FAILED = "invalid wire data: zstd decompression failed"
BLOCK = 1 << 17  # no block of any frame holds or makes more than 128 KiB


def header(window_log=None, eighths=0, declared=None):
    """Magic, then the frame header descriptor: an 8-byte content size when `declared` is
    given; a window descriptor of 2^window_log plus `eighths` eighths of it, or with no
    window_log a single segment, whose window is the declared size."""
    descriptor = (0xC0 if declared is not None else 0) | (0x20 if window_log is None else 0)
    out = bytes.fromhex("28b52ffd") + bytes([descriptor])
    if window_log is not None:
        out += bytes([(window_log - 10) << 3 | eighths])
    if declared is not None:
        out += declared.to_bytes(8, "little")
    return out


def block_header(size, kind, last):
    """Three bytes, little-endian: the size, the kind (0 raw, 1 RLE, 2 compressed), the last flag."""
    return (size << 3 | kind << 1 | last).to_bytes(3, "little")


def raw_block(content, last=True):
    return block_header(len(content), 0, last) + content


def rle_block(size, byte=b"r", last=True):
    """`size` copies of one byte, stored as that byte."""
    return block_header(size, 1, last) + byte


def rle_blocks(count, byte=b"r", last=True):
    """`count` RLE blocks of 128 KiB each."""
    return rle_block(BLOCK, byte, False) * (count - 1) + rle_block(BLOCK, byte, last)


def rle_literals_block(size, byte=b"r", last=True):
    """A compressed block of `size` literals, all one byte, and no sequences: the literals
    header in its 3-byte form (RLE literals, a 20-bit size), the byte, a sequence count of 0."""
    literals = bytes([0x0D | (size & 0xF) << 4, (size >> 4) & 0xFF, size >> 12]) + byte
    return block_header(len(literals) + 1, 2, last) + literals + b"\x00"


def itp(frames):
    """An ITP "txt" container (interpretator 9, version 0) with zstd on (flag byte 80)."""
    return bytes.fromhex("000100090080") + frames


def stp(frames):
    """An STP container (version 0) with zstd on (flag byte 80)."""
    return bytes.fromhex("00020080") + frames


def request_of(body):
    return QZRequest.deserialize(QZRequest("post", Url("qz://h/p"), payload=TempDataObject(body)).serialize())


def response_of(body):
    return _QZResponse.deserialize(_QZResponse("ok", payload=TempDataObject(body)).serialize())
