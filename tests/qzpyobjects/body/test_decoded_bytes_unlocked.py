"""A large decoded body handed out as bytes is copied into its bytes object with the
interpreter lock let go: another thread runs during the copy itself. Each road reads a body
that is already decoded (a container, a body read once before), so the copy is the only work
of the call. The switch interval is made so long that the lock changes hands only where a
thread lets it go: the counting thread after each count, the reader only if its call does,
so with the lock held throughout the call the count could not move during it. What is
handed out is the body, whole."""
import sys
import unittest

from _qzobjects import FATManifestContainer, ITPContainer, QZRequest, TempDataObject, Url, VFSDContainer
from streaming_helpers import resolve
from thread_helpers import runs_beside

SIZE = 64 << 20
ATTEMPTS = 20


def body():
    return bytes(range(256)) * (SIZE // 256)


def roads():
    data = body()
    itp = ITPContainer("raw", data, 0, (1, 0, 0, 0))
    wire = itp.serialize()
    tdo = TempDataObject(wire)
    tdo.payload  # read once: the body it holds is decoded now
    request = QZRequest.deserialize(QZRequest("post", Url("qz://h/p"), payload=TempDataObject(wire)).serialize())
    resolve(request.payload)
    parts = bytes(range(32)) * (SIZE // 32)
    fat = FATManifestContainer(SIZE * 1024, 1024, SIZE // 32, parts)
    frames = [(1, "small", bytes(32), 5, b"x"), (1, "large", bytes(32), 6, data)]
    vfsd = VFSDContainer("/d", frames, compression_info=(1, 0, 0, 0))
    vfsd_body = TempDataObject(vfsd.serialize())
    vfsd_body.payload  # read once
    return {
        "ITPContainer.payload (made)": (lambda: itp.payload, data),
        "FATManifestContainer.payload": (lambda: fat.payload, parts),
        "VFSDContainer.frames": (lambda: vfsd.frames, frames),
        "TempDataObject.payload of a VFSD, read before": (lambda: vfsd_body.payload, frames),
        "TempDataObject.payload, read before": (lambda: tdo.payload, data),
        "QZRequest payload, read before": (lambda: resolve(request.payload), data),
    }


class DecodedBytesUnlockedTest(unittest.TestCase):
    def setUp(self):
        self.interval = sys.getswitchinterval()
        sys.setswitchinterval(30.0)

    def tearDown(self):
        sys.setswitchinterval(self.interval)

    def test_other_threads_run_while_the_bytes_are_copied(self):
        for name, (read, expected) in roads().items():
            with self.subTest(road=name):
                self.assertEqual(read(), expected)
                counted, out = runs_beside(read, ATTEMPTS)
                self.assertTrue(counted, "no other thread ran while the bytes were copied")
                self.assertEqual(len(out), len(expected))


if __name__ == "__main__":
    unittest.main()
