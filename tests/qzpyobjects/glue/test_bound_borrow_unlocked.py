"""A chunk stream decodes a chunk with the interpreter lock let go while its own
_ChunkAsyncIter stays borrowed: the iterator is bound to the thread that made it, so no
other thread can meet its borrow, and that borrow does not keep the lock (glue/heavy_work.hpp).
As in body/test_decoded_bytes_unlocked.py, the switch interval is made so long that the lock
changes hands only where a thread lets it go: a counting thread moves during the poll only if
the poll lets the lock go."""
import sys
import unittest

from _qzobjects import ITPContainer, QZRequest, TempDataObject, Url
from streaming_helpers import resolve
from thread_helpers import runs_beside

SIZE = 64 << 20
CHUNK = 16 << 20
ATTEMPTS = 20


class BoundBorrowUnlockedTest(unittest.TestCase):
    def setUp(self):
        self.interval = sys.getswitchinterval()
        sys.setswitchinterval(30.0)

    def tearDown(self):
        sys.setswitchinterval(self.interval)

    def test_other_threads_run_while_a_chunk_is_decoded(self):
        data = bytes(range(256)) * (SIZE // 256)
        wire = ITPContainer("raw", data, 0, (1, 0, 0, 0)).serialize()
        sent = QZRequest("post", Url("qz://h/p"), payload=TempDataObject(wire))
        body = QZRequest.deserialize(sent.serialize()).iter
        # Each call opens a new stream over the same held body and polls its first chunk.
        counted, first = runs_beside(lambda: body.payload(CHUNK).__anext__(), ATTEMPTS)
        self.assertTrue(counted, "no other thread ran while a chunk was decoded")
        self.assertEqual(resolve(first), data[:CHUNK])


if __name__ == "__main__":
    unittest.main()
