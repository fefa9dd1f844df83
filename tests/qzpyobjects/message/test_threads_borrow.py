"""Other threads while a large body is unpacked or compressed with the interpreter lock let
go: their reads of the same message never meet a borrow, and read the right values; a body
replaced meanwhile stays replaced."""
import os
import threading
import unittest

from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse
from streaming_helpers import resolve

ZSTD = (1, 0, 0, 1)
# Random bytes stay large once compressed, so unpacking the received body lets the lock go.
BIG = os.urandom(3 << 20)


def received_request():
    made = QZRequest("get", Url("qz://h/p?a=1"), payload=TempDataObject.STP(BIG, compression_info=ZSTD),
                     cookies={"k": "v"})
    return QZRequest.deserialize(made.serialize())


class Readers:
    """Threads reading `read()` over and over until stopped; every failure is kept."""

    def __init__(self, read, count=2):
        self.read, self.stop, self.failures, self.reads = read, threading.Event(), [], 0
        self.threads = [threading.Thread(target=self.run) for _ in range(count)]

    def run(self):
        while not self.stop.is_set():
            try:
                self.read()
                self.reads += 1
            except BaseException as error:  # noqa: BLE001 - any failure is the fault
                if len(self.failures) < 3:
                    self.failures.append(repr(error)[:300])

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for thread in self.threads:
            thread.join()


class ReadersMeetNoBorrow(unittest.TestCase):
    def test_members_of_a_request_while_its_body_is_unpacked(self):
        template = received_request()
        size = template.payloadSize
        frame = template.serialize()
        for _ in range(4):
            r = QZRequest.deserialize(frame)

            def read():
                self.assertEqual((r.method, str(r.url), r.transport), ("get", "qz://h/p?a=1", "qz:quik:real"))
                self.assertEqual(r.cookies["k"], "v")
                self.assertEqual(r.payloadSize, size)
                self.assertTrue(r.hasPayload)
                self.assertIsNotNone(r.client.type)
                self.assertEqual(r.serialize(), frame)

            with Readers(read) as readers:
                self.assertEqual(resolve(r.payload), BIG)
                self.assertEqual(resolve(r.payload), BIG)
            self.assertEqual(readers.failures, [])
            self.assertGreater(readers.reads, 0)

    def test_response_read_while_its_body_is_compressed_and_unpacked(self):
        made = _QZResponse("ok", payload=TempDataObject.ITP("bin", BIG, compression_info=ZSTD))
        frame = made.serialize()
        for r, command in ((made, "ok"), (_QZResponse.deserialize(frame), True)):
            def read():
                self.assertEqual(r.command_value, command)
                self.assertEqual(r.payloadSize, len(frame) - len(r.serializeHeader()))

            with Readers(read) as readers:
                self.assertEqual(r.serialize(), frame)
                self.assertEqual(r._payload_now(), BIG)
            self.assertEqual(readers.failures, [])

    def test_temp_data_object_read_while_unpacked(self):
        wire = TempDataObject.STP(BIG, compression_info=ZSTD).serialize()
        body = TempDataObject(wire)

        def read():
            self.assertFalse(body.is_empty)
            self.assertEqual(body.container_type_code, 2)
            self.assertEqual(len(body.serialize()), len(wire))

        with Readers(read) as readers:
            self.assertEqual(body.payload, BIG)
        self.assertEqual(readers.failures, [])


class ReplacedMeanwhile(unittest.TestCase):
    def test_a_body_replaced_during_unpacking_stays_replaced(self):
        wire = TempDataObject.STP(BIG, compression_info=ZSTD).serialize()
        new = TempDataObject.STP("new").serialize()
        for _ in range(4):
            body = TempDataObject(wire)
            started = threading.Event()

            def replace():
                started.wait()
                body.setContainer(new)

            thread = threading.Thread(target=replace)
            thread.start()
            started.set()
            read = body.payload
            thread.join()
            # Whichever came first, the read saw one whole body and the replacement is kept.
            self.assertIn(read, (BIG, "new"))
            self.assertEqual(body.payload, "new")
            self.assertEqual(body.serialize(), new)


if __name__ == "__main__":
    unittest.main()
