"""Compressed bodies whose zstd frames declare far more content than their blocks hold.
Every road that decodes a body in memory refuses them as corrupt at the cost of what they
really produce, not of what they declare: each road runs in a child interpreter of its own,
whose peak resident memory is the measure (trusting the declared sizes would cost 1 GiB per
body)."""
import json
import unittest

from memory_helpers import run_child

FAILED = "invalid wire data: zstd decompression failed"
# Far below the 1 GiB a trusted declaration costs, far above an interpreter with the module.
PEAK_LIMIT_KB = 256 * 1024


def frame(declared, content=b"abc"):
    """A zstd frame declaring `declared` bytes (8-byte size field, 128 KiB window) whose one
    raw block holds `content`."""
    header = bytes.fromhex("28b52ffdc038") + declared.to_bytes(8, "little")
    return header + ((len(content) << 3) | 1).to_bytes(3, "little") + content


def rle_frame(declared, count):
    """A zstd frame declaring `declared` bytes whose one RLE block repeats b"r" `count` times."""
    header = bytes.fromhex("28b52ffdc038") + declared.to_bytes(8, "little")
    return header + ((count << 3) | (1 << 1) | 1).to_bytes(3, "little") + b"r"


def compressed_blocks(declared, count, content):
    """A zstd frame declaring `declared` bytes in a 4-byte size field (128 KiB window) whose
    `count` compressed blocks each hold `content`."""
    header = bytes.fromhex("28b52ffd8038") + declared.to_bytes(4, "little")
    block = lambda last: ((len(content) << 3) | (2 << 1) | last).to_bytes(3, "little") + content
    return header + block(0) * (count - 1) + block(1)


LYING = {
    "one frame declaring 1 GiB": frame(1 << 30),
    "64 frames declaring 16 MiB each": frame(16 << 20, b"z") * 64,
    "an RLE block of 128 KiB declaring 1 GiB": rle_frame(1 << 30, 1 << 17),
    "an honest frame, then one declaring 1 GiB": frame(3) + frame(1 << 30),
    # 32 KiB of 1-byte compressed blocks: none can produce anything.
    "8192 compressed blocks of 1 byte declaring 1 GiB": bytes.fromhex("28b52ffd803800000040")
    + bytes.fromhex("0c000000") * 8191 + bytes.fromhex("0d000000"),
    "8192 compressed blocks of 4 bytes declaring 1 GiB": compressed_blocks(1 << 30, 8192, b"\xff" * 4),
    # Blocks of 5 bytes could each produce 128 KiB: the buffer is made, and never written.
    "8192 compressed blocks of 5 bytes declaring 1 GiB": compressed_blocks(1 << 30, 8192, b"\xff" * 5),
}

CHILD = r"""
import json, resource, sys, threading
from _qzobjects import ITPContainer, QZRequest, STPContainer, TempDataObject, Url
from streaming_helpers import resolve

def container(road, zstd):
    # Compressed container headers (flag byte 0x80: zstd, level code 0): STP, or a "txt" ITP.
    return bytes.fromhex("00020080" if "STP" in road else "000100090080") + zstd

def read(road, zstd):
    wire = container(road, zstd)
    if road == "ITPContainer.deserialize":
        return ITPContainer.deserialize(wire).payload
    if road == "STPContainer.deserialize":
        return STPContainer.deserialize(wire).payload
    if road.startswith("TempDataObject.payload"):
        return TempDataObject(wire).payload
    frame = QZRequest("post", Url("qz://h/p"), payload=TempDataObject(wire)).serialize()
    return resolve(QZRequest.deserialize(frame).payload)

def outcome(road, zstd):
    try:
        return ["ok", repr(read(road, zstd))]
    except ValueError as error:
        return ["ValueError", str(error)]

road, bodies = sys.argv[1], [bytes.fromhex(b) for b in json.load(sys.stdin)]
results = [outcome(road, body) for body in bodies]
# The same bodies on six threads at once.
threads = [threading.Thread(target=lambda: [outcome(road, body) for body in bodies]) for _ in range(6)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print(json.dumps({"results": results, "peak_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}))
"""

ROADS = ("ITPContainer.deserialize", "STPContainer.deserialize", "TempDataObject.payload",
         "TempDataObject.payload of an STP", "QZRequest payload")


class LyingFramesTest(unittest.TestCase):

    def test_every_road_refuses_without_room_for_the_claim(self):
        for road in ROADS:
            with self.subTest(road=road):
                stp = "STP" in road
                honest = frame(6, b"\xa5hello") if stp else frame(5, b"hello")
                report = run_child(CHILD, road, stdin=json.dumps([b.hex() for b in [honest, *LYING.values()]]))
                # The honest body shows the road really decodes.
                self.assertEqual(report["results"][0], ["ok", repr("hello" if stp else b"hello")])
                for name, result in zip(LYING, report["results"][1:]):
                    self.assertEqual(result, ["ValueError", FAILED], name)
                self.assertLess(report["peak_kb"], PEAK_LIMIT_KB)


if __name__ == "__main__":
    unittest.main()
