"""Large bodies are compressed and decompressed with the interpreter lock released: several
threads doing it at once must each get exactly their own result."""
import random
import threading
import unittest

from _qzobjects import ITPContainer, STPContainer, TempDataObject, _QZResponse

ZSTD = (1, 0, 0, 0)


def text(seed, size=300_000):
    rng = random.Random(seed)
    return bytes(rng.choice(b"abcdefgh ") for _ in range(size))


class ThreadsTest(unittest.TestCase):
    def run_threads(self, work, count=6):
        results, errors = [None] * count, []

        def run(i):
            try:
                results[i] = work(i)
            except BaseException as error:  # noqa: BLE001 - reported below
                errors.append(error)

        threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
        return results

    def test_each_thread_gets_its_own_body_back(self):
        bodies = [text(i) for i in range(6)]

        def work(i):
            wire = ITPContainer("raw", bodies[i], 0, ZSTD).serialize()
            read = ITPContainer.deserialize(wire).payload
            tdo = TempDataObject.deserialize(wire)
            frame = _QZResponse("ok", payload=tdo).serialize()
            return wire, read, _QZResponse.deserialize(frame)._payload_now()

        for i, (wire, read, again) in enumerate(self.run_threads(work)):
            self.assertLess(len(wire), len(bodies[i]))
            self.assertEqual(read, bodies[i])
            self.assertEqual(again, bodies[i])

    def test_a_shared_container_serializes_alike_in_every_thread(self):
        values = [{"k": i, "text": text(i, 40_000).decode()} for i in range(4)]
        shared = STPContainer(values, 0, ZSTD)
        wires = self.run_threads(lambda i: shared.serialize())
        self.assertEqual(len(set(wires)), 1)
        self.assertEqual(STPContainer.deserialize(wires[0]).payload, values)


if __name__ == "__main__":
    unittest.main()
