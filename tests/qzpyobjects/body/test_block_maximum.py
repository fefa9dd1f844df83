"""No zstd block may hold or make more than its frame's largest block, the smaller of the
window and 128 KiB (a single segment's window is its declared size): every road that reads a
body refuses a frame breaking that as corrupt, whether or not the frame declares its size, and
the refusal leaves every object as it was. Blocks at exactly that size decode on every road.
Frames are spelled here from the format's rules; the issue's blocks are as it reported them."""
import unittest

from _qzobjects import ITPContainer, STPContainer, TempDataObject
from streaming_helpers import drained, resolve
from zstd_frames import (BLOCK, FAILED, header, itp, raw_block, request_of, response_of, rle_block,
                         rle_literals_block, stp)

# A single-segment frame declaring 140,003 bytes, then its blocks: two compressed blocks, 24
# literals and long matches, that make those bytes, one block more than 128 KiB of them.
ISSUE_HEADER = bytes.fromhex("28b52ffda0e3220200")
ISSUE_BLOCKS = bytes.fromhex("040100c074686520717569636b2062726f776e20666f7820323239200100a0ff6f3ec745"
                             "0000000100dd62f90904")
ISSUE_BODY = bytes.fromhex("000100090081") + ISSUE_HEADER + ISSUE_BLOCKS  # zstd at level code 1

OVER = b"x" * (BLOCK + 1)
GOOD = header(10, declared=3) + raw_block(b"abc")
BAD = header(10, declared=2000) + raw_block(b"x" * 2000)

REFUSED = [
    ("the issue's frame", ISSUE_HEADER + ISSUE_BLOCKS),
    ("the issue's blocks, 8 MiB window declaring 140,003", header(23, declared=140_003) + ISSUE_BLOCKS),
    ("the issue's blocks, 8 MiB window", header(23) + ISSUE_BLOCKS),
    ("single segment of 131,073 in one raw block", header(declared=BLOCK + 1) + raw_block(OVER)),
    ("8 MiB window declaring 131,073, one raw block", header(23, declared=BLOCK + 1) + raw_block(OVER)),
    ("8 MiB window, one raw block of 131,073", header(23) + raw_block(OVER)),
    ("8 MiB window declaring 131,073, one RLE block", header(23, declared=BLOCK + 1) + rle_block(BLOCK + 1)),
    ("1 KiB window declaring 2,000, one raw block", BAD),
    ("1 KiB window, one raw block of 2,000", header(10) + raw_block(b"x" * 2000)),
    ("1 KiB window declaring 2,000, RLE literals", header(10, declared=2000) + rle_literals_block(2000)),
    ("1 KiB window, RLE literals of 2,000", header(10) + rle_literals_block(2000)),
    ("1 KiB window declaring 1,025, one RLE block", header(10, declared=1025) + rle_block(1025)),
    ("9/8 KiB window declaring 1,153, one raw block", header(10, 1, declared=1153) + raw_block(b"x" * 1153)),
    ("8 MiB window, RLE literals of 131,073", header(23) + rle_literals_block(BLOCK + 1)),
    ("a good frame, then a bad one", GOOD + BAD),
    ("a bad frame, then a good one", BAD + GOOD),
]


def text(size):
    """One MessagePack str of `size` bytes in all (a 5-byte str32 head, then 'm's), and its value."""
    return b"\xdb" + (size - 5).to_bytes(4, "big") + b"m" * (size - 5), "m" * (size - 5)


DOC_1K, VALUE_1K = text(1024)
DOC_9_8K, VALUE_9_8K = text(1152)
DOC_2K, VALUE_2K = text(2048)
DOC_128K, VALUE_128K = text(BLOCK)
STR_HEAD = b"\xdb" + BLOCK.to_bytes(4, "big")

# name, frames, their content, and its value as STP where the content is one MessagePack value
ACCEPTED = [
    ("1 KiB window declaring 1,024, one raw block", header(10, declared=1024) + raw_block(DOC_1K), DOC_1K, VALUE_1K),
    ("9/8 KiB window declaring 1,152, one raw block", header(10, 1, declared=1152) + raw_block(DOC_9_8K),
     DOC_9_8K, VALUE_9_8K),
    ("1 KiB window declaring 2,048 in two raw blocks",
     header(10, declared=2048) + raw_block(DOC_2K[:1024], last=False) + raw_block(DOC_2K[1024:]), DOC_2K, VALUE_2K),
    ("single segment of 131,072 in one raw block", header(declared=BLOCK) + raw_block(DOC_128K), DOC_128K,
     VALUE_128K),
    ("1 KiB window declaring 1,024, RLE literals", header(10, declared=1024) + rle_literals_block(1024),
     b"r" * 1024, None),
    ("1 KiB window, RLE literals of 1,024", header(10) + rle_literals_block(1024), b"r" * 1024, None),
    ("1 KiB window declaring 1,024, one RLE block", header(10, declared=1024) + rle_block(1024), b"r" * 1024, None),
    ("a frame, then RLE literals of 131,072 under an 8 MiB window",
     header(10, declared=5) + raw_block(STR_HEAD) + header(23) + rle_literals_block(BLOCK),
     STR_HEAD + b"r" * BLOCK, "r" * BLOCK),
]


def made(read):
    """A road that makes its object as it reads: nothing is left to send afterwards."""
    return lambda body: (lambda: read(body), None)


def held(make, read):
    """A road that reads an object made from the body: the read, and what the object sends."""
    def road(body):
        holder = make(body)
        return lambda: read(holder), holder.serialize
    return road


def container_class(body):
    return ITPContainer if body[:2] == b"\x00\x01" else STPContainer


def received_tdo(message_of):
    return lambda body: resolve(message_of(body).tdo)


def chunk_roads(kind, message_of):
    return [(f"{kind}.iter.payload({size})", held(message_of, lambda m, size=size: drained(m.iter.payload(size))))
            for size in (1, 4096, 65536, 1 << 20)]


ROADS = [
    ("container.deserialize", made(lambda body: container_class(body).deserialize(body).payload)),
    ("TempDataObject.deserialize unpacked", made(lambda body: TempDataObject.deserialize(body, True).payload)),
    ("TempDataObject.deserialize", held(TempDataObject.deserialize, lambda tdo: tdo.payload)),
    ("TempDataObject.container", held(TempDataObject, lambda tdo: tdo.container.payload)),
    ("request.payload", held(request_of, lambda m: resolve(m.payload))),
    ("request.tdo.payload", held(received_tdo(request_of), lambda tdo: tdo.payload)),
    ("response.payload", held(response_of, lambda m: resolve(m.payload))),
    ("response._payload_now", held(response_of, lambda m: m._payload_now())),
    ("response.tdo.payload", held(received_tdo(response_of), lambda tdo: tdo.payload)),
] + chunk_roads("request", request_of) + chunk_roads("response", response_of)


def outcome(read):
    try:
        return read()
    except ValueError as error:
        return str(error)


def refusal(road):
    """A chunk stream's errors carry the prefix of every payload stream error."""
    return "payload wire error: " + FAILED if ".iter." in road else FAILED


class BlockMaximumTest(unittest.TestCase):
    def test_frames_breaking_it_are_refused_and_change_nothing(self):
        bodies = [(name, wrap(frames)) for name, frames in REFUSED for wrap in (itp, stp)]
        for name, body in bodies + [("the issue's body", ISSUE_BODY)]:
            for road, make in ROADS:
                with self.subTest(frames=name, body=body[:2].hex(), road=road):
                    read, sends = make(body)
                    before = sends() if sends else None
                    self.assertEqual(outcome(read), refusal(road))
                    self.assertEqual(outcome(read), refusal(road))
                    if sends:
                        self.assertTrue(before.endswith(body))
                        self.assertEqual(sends().hex(), before.hex())

    def test_blocks_at_it_decode_on_every_road(self):
        for name, frames, content, value in ACCEPTED:
            bodies = [(itp(frames), content)] + ([(stp(frames), value)] if value is not None else [])
            for body, decoded in bodies:
                for road, make in ROADS:
                    with self.subTest(frames=name, body=body[:2].hex(), road=road):
                        read, _ = make(body)
                        expected = content if ".iter." in road else decoded
                        self.assertEqual(outcome(read), expected)


if __name__ == "__main__":
    unittest.main()
