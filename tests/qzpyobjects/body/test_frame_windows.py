"""The window a zstd frame asks for is bounded alike on every road that reads a body: up to
8 MiB a frame decodes, the module's own frames included; past it the frame is refused as
corrupt, whatever size it declares and however small. A chunk stream then holds one buffer of
history (the ring of an 8 MiB window at most, 8 MiB + 256 KiB), the chunk it makes and the one
it handed out, whatever the order of its frames, which a child interpreter's peak resident
memory shows. Frames are spelled here from the format's header rules."""
import os
import unittest

from _qzobjects import ITPContainer, TempDataObject
from memory_helpers import HAS_PEAK_RESET, run_child
from streaming_helpers import drained, resolve
from zstd_frames import BLOCK, FAILED, header, itp, raw_block, request_of, response_of, rle_blocks


TEN_MIB = 80  # RLE blocks: past what a frame declaring its size is decoded in place
CASES = [
    ("1 KiB window", header(10, declared=1) + raw_block(b"x"), b"x"),
    ("128 KiB window, undeclared", header(17) + raw_block(b"x"), b"x"),
    ("8 MiB window, declared", header(23, declared=1) + raw_block(b"x"), b"x"),
    ("8 MiB window, undeclared, 10 MiB", header(23) + rle_blocks(TEN_MIB), b"r" * (TEN_MIB * BLOCK)),
    ("8 MiB window, declaring 10 MiB", header(23, declared=TEN_MIB * BLOCK) + rle_blocks(TEN_MIB),
     b"r" * (TEN_MIB * BLOCK)),
    ("9 MiB window, declared", header(23, 1, declared=1) + raw_block(b"x"), None),
    ("9 MiB window, undeclared", header(23, 1) + raw_block(b"x"), None),
    ("2^27 window, undeclared", bytes.fromhex("28b52ffd0088") + rle_blocks(32), None),
    ("2^31 + 2^28 window declaring 1 byte", bytes.fromhex("28b52ffdc0a901000000000000000b000078"), None),
    ("single segment of 8 MiB", header(declared=64 * BLOCK) + rle_blocks(64), b"r" * (64 * BLOCK)),
    ("single segment of 8 MiB + 1", header(declared=64 * BLOCK + 1) + rle_blocks(64, last=False) + raw_block(b"t"),
     None),
    ("frames of 128 KiB and 8 MiB windows", header(17, declared=1) + raw_block(b"x") + header(23) + raw_block(b"y"),
     b"xy"),
    ("a frame of 128 KiB window, then one of 16 MiB",
     header(17, declared=1) + raw_block(b"x") + header(24, declared=1) + raw_block(b"y"), None),
]


ROADS = {
    "ITPContainer.deserialize": lambda body: ITPContainer.deserialize(body).payload,
    "TempDataObject.payload": lambda body: TempDataObject(body).payload,
    "TempDataObject.container": lambda body: TempDataObject(body).container.payload,
    "request payload": lambda body: resolve(request_of(body).payload),
    "response payload": lambda body: resolve(response_of(body).payload),
    "response._payload_now": lambda body: response_of(body)._payload_now(),
    "request iter.payload": lambda body: drained(request_of(body).iter.payload(65536)),
    "response iter.payload": lambda body: drained(response_of(body).iter.payload(1 << 20)),
}


def outcome(read, body):
    try:
        return read(body)
    except ValueError as error:
        return str(error)


def refusal(road):
    """A chunk stream's errors carry the prefix of every payload stream error."""
    return "payload wire error: " + FAILED if "iter" in road else FAILED


class FrameWindowTest(unittest.TestCase):
    def test_every_road_applies_one_window_rule(self):
        for name, frames, content in CASES:
            body = itp(frames)
            for road, read in ROADS.items():
                with self.subTest(frames=name, road=road):
                    self.assertEqual(outcome(read, body), refusal(road) if content is None else content)

    def test_the_modules_own_frames_decode_at_every_level(self):
        # Past 8 MiB each level code writes its largest window, up to 8 MiB at the strongest.
        period = b"".join(b"%d window frame body\n" % i for i in range(4000))
        text = (period * (9 * (1 << 20) // len(period) + 1))[: 9 * (1 << 20) + 5]
        for level in range(4):
            wire = ITPContainer("txt", text, 0, (1, 0, 0, level)).serialize()
            for road, read in ROADS.items():
                with self.subTest(level=level, road=road):
                    self.assertEqual(read(wire), text)


PEAK_CHILD = r"""
import json, sys
from _qzobjects import QZRequest, TempDataObject, Url
from memory_helpers import peak_growth
from streaming_helpers import resolve

def read(chunks):
    total = 0
    try:
        while True:
            total += len(resolve(chunks.__anext__()))  # each chunk dropped as it is counted
    except StopAsyncIteration:
        return total
    except ValueError as error:
        return str(error)

frames = bytes.fromhex(sys.argv[1])
request = QZRequest.deserialize(QZRequest("post", Url("qz://h/p"), payload=TempDataObject(frames)).serialize())
chunks = request.iter.payload(int(sys.argv[2]))
result, added = peak_growth(lambda: read(chunks))
print(json.dumps({"result": result, "added": added}))
"""


MIB = 1 << 20
WINDOW = 8 * MIB
SANITIZED = "ASAN_OPTIONS" in os.environ  # the AddressSanitizer build's tests run with it set
IN_PLACE = header(23, declared=64 * BLOCK) + rle_blocks(64)  # declares 8 MiB: decoded in a buffer of that size
RING = header(23) + rle_blocks(128)  # 16 MiB, no declared size: decoded through the window's ring


@unittest.skipUnless(HAS_PEAK_RESET, "needs Linux's resettable peak resident size")
class ChunkStreamPeakTest(unittest.TestCase):
    """What a chunk stream holds while its consumer keeps nothing, beyond the body's own bytes:
    the decoder's one window buffer (8 MiB at most, whatever the order of ring-decoded and
    in-place frames), the chunk being made and the chunk handed out. A 2^27 window would hold
    128 MiB while it reads; 8 MiB is the most a frame gets, and 2^27 is refused."""

    def added(self, frames, expected, chunk_size=65536):
        report = run_child(PEAK_CHILD, itp(frames).hex(), chunk_size)
        self.assertEqual(report["result"], expected)
        return report["added"]

    def test_the_window_bounds_what_a_chunk_stream_holds(self):
        self.assertLess(self.added(header(23) + rle_blocks(1024), 1024 * BLOCK), 12 << 20)
        self.assertLess(self.added(bytes.fromhex("28b52ffd0088") + rle_blocks(1024), refusal("iter")), 1 << 20)

    def test_one_window_and_two_chunks_at_most(self):
        small, large = WINDOW + 2 * MIB, WINDOW + 2 * 16 * MIB + 2 * MIB
        if SANITIZED:  # a shadow byte for every eight bytes the process writes
            small, large = small * 9 // 8, large * 9 // 8
        cases = [
            ("a ring frame, then an in-place one", RING + IN_PLACE, 24 * MIB, 65536, small),
            ("in-place, ring, in-place", IN_PLACE + RING + IN_PLACE, 32 * MIB, 65536, small),
            # Whole chunks are the rooms they were made in; a shorter last one is copied once.
            ("64 MiB through the ring", header(23) + rle_blocks(512), 64 * MIB, 16 * MIB, large),
            ("64 MiB and 128 KiB through the ring", header(23) + rle_blocks(513), 64 * MIB + BLOCK, 16 * MIB, large),
        ]
        for name, frames, size, chunk_size, bound in cases:
            with self.subTest(name):
                self.assertLess(self.added(frames, size, chunk_size), bound)


if __name__ == "__main__":
    unittest.main()
