"""Hostile frames from Python: random, cut, extended and mutated request and response frames
go into `deserialize` and `try_deserialize_header` of both message classes, and whatever
parses is read through every member. It runs in a child process, so that a crash shows as
the child's death rather than taking the test runner with it; parsing may only raise
ValueError, and reading what parsed only the conversion errors of odd values.

The child takes a seed and a number of rounds: `python test_frame_fuzz.py SEED ROUNDS`."""
import os
import random
import subprocess
import sys
import time
import unittest

import _qzobjects as qz

SEED = int(os.environ.get("QZ_PY_FUZZ_SEED", "11"))
ROUNDS = int(os.environ.get("QZ_PY_FUZZ_ROUNDS", "4000"))
TIME_LIMIT = 120     # the child itself stops early after a third of this


def seed_frames():
    """Well-formed frames of every shape the writers make, to mutate from."""
    from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

    cookies = (None, {"a": 1}, {"qz": {"origin": "o"}, "client": {"domain": "d.test"},
                                "n": [1, 2.5, None, b"\x00"]})
    bodies = (None, TempDataObject(), b"", b"\x01" * 300, {"k": [1, "v"]},
              TempDataObject.ITP("txt", b"text " * 50), TempDataObject.ITP("png", b"\x89PNG"),
              TempDataObject.STP([1, 2], compression_info=(1, 0, 0, 3)),
              TempDataObject(b"\x00\x09\x01\x02"))
    frames = []
    for i, body in enumerate(bodies):
        for j, c in enumerate(cookies):
            r = QZRequest(("get", "POST", "x-verb")[j], Url("qz://h.test:8%d/p/%d?a=%d&b=s#f" % (i, i, j)),
                          payload=body, cookies=c, transport=(None, "qz:raw:dev", "my:t")[j],
                          route=(None, "qz:net", "r")[i % 3])
            frames.append(("request", r.serialize()))
            for command in (True, "ok", 0, 7, 200, "qz:app:404", b"\x00", "abcd"):
                frames.append(("response", _QZResponse(command, payload=body, cookies=c).serialize()))
    return frames


def mutate(rng, frame, pool):
    choice = rng.randrange(8)
    data = bytearray(frame)
    if choice == 0:
        return rng.randbytes(rng.randrange(0, 64))
    if choice == 1:
        return bytes(data[:rng.randrange(0, len(data) + 1)])
    if choice == 2:
        return frame + rng.choice((rng.randbytes(rng.randrange(1, 32)), rng.choice(pool)[1]))
    for _ in range(rng.randrange(1, 5)):
        if not data:
            break
        pos = rng.randrange(len(data))
        if choice in (3, 4):
            data[pos] ^= 1 << rng.randrange(8)
        elif choice == 5:
            data[pos] = rng.choice((0x00, 0x3F, 0x40, 0x7F, 0x80, 0xC0, 0xFF, rng.randrange(256)))
        elif choice == 6:
            data[pos:pos] = rng.randbytes(rng.randrange(1, 9))
        else:
            del data[pos:pos + rng.randrange(1, 9)]
    return bytes(data)


async def drain(chunks):
    return [chunk async for chunk in chunks]


def read_all(message):
    """Every reader of a parsed message; only value errors may come out of damaged bodies."""
    import asyncio

    readers = (
        lambda: message.cookies.to_dict(),
        lambda: message.payloadSize,
        lambda: message.hasPayload,
        lambda: message.serialize(),
        lambda: message.serializeHeader(),
        lambda: asyncio.run(drain(message.iter.raw(97))),
        lambda: asyncio.run(drain(message.iter.payload(4096))),
        lambda: message.iter.header,
        lambda: message.tdo,
        lambda: message.payload,
    )
    for read in readers:
        try:
            read()
        except (ValueError, TypeError, OverflowError, NotImplementedError):
            # Damaged bodies and cookies are refused with ValueError; a map key that Python
            # cannot hash gives TypeError, an extension value without a Python form
            # NotImplementedError, as for msgpack_decode.
            pass


def run_child(seed, rounds):
    from _qzobjects import QZRequest, _QZResponse

    rng = random.Random(seed)
    pool = seed_frames()
    classes = {"request": QZRequest, "response": _QZResponse}
    by_kind = {kind: [f for k, f in pool if k == kind] for kind in classes}
    deadline = time.monotonic() + TIME_LIMIT / 3
    for n in range(rounds):
        if time.monotonic() > deadline:
            break
        kind = rng.choice(("request", "response"))   # the pool holds far more responses
        frame = rng.choice(by_kind[kind])
        data = mutate(rng, frame, pool)
        for cls in classes.values() if rng.randrange(4) == 0 else (classes[kind],):
            try:
                probe = cls.try_deserialize_header(data)
            except ValueError:
                probe = None
            if probe is not None:
                head, offset, length = probe
                assert 0 < offset <= len(data), (seed, n, data.hex())
                read_all(head)
            try:
                message = cls.deserialize(data)
            except ValueError:
                continue
            read_all(message)
            # What parsed must write a frame that parses again.
            again = message.serialize()
            cls.deserialize(again)
    print("rounds", n + 1, "seed", seed)


@unittest.skipUnless(hasattr(qz, "QZRequest") and hasattr(qz, "_QZResponse"),
                     "the message classes are not built")
class FrameFuzzTest(unittest.TestCase):
    def test_hostile_frames_do_not_crash(self):
        for seed in (SEED, SEED + 1):
            with self.subTest(seed=seed):
                child = subprocess.run([sys.executable, "-B", __file__, str(seed), str(ROUNDS)],
                                       capture_output=True, text=True, timeout=TIME_LIMIT)
                self.assertEqual(child.returncode, 0,
                                 "child exited with %d\n%s" % (child.returncode, child.stderr[-4000:]))
                self.assertIn("rounds", child.stdout)


if __name__ == "__main__" and len(sys.argv) == 3:
    run_child(int(sys.argv[1]), int(sys.argv[2]))
