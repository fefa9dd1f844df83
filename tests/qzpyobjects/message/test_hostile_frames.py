"""Hostile frames: random, cut, extended and bit-flipped frames go into deserialize and
try_deserialize_header of both message classes in a child interpreter, so a crash shows as
the child's death rather than this runner's. Every call must return or raise ValueError;
what does parse must serialise again and read back the same."""
import subprocess
import sys
import textwrap
import unittest

CHILD = textwrap.dedent(r'''
    import random
    from _qzobjects import QZRequest, TempDataObject, Url, _QZResponse

    rng = random.Random(int(__import__("sys").argv[1]))
    seeds = [
        QZRequest("get", Url("qz://h/p")).serialize(),
        QZRequest("POST", Url("qz://a.core:81/x?k=1#f"), payload={"a": [1, 2.5, None]},
                  cookies={"c": {"d": "e"}, "n": 7}, transport="qz:quik:dev", route="r").serialize(),
        QZRequest("put", Url("qz://h/p"), payload=TempDataObject.ITP("txt", b"t" * 3000,
                  compression_info=(1, 0, 0, 3))).serialize(),
        _QZResponse("ok").serialize(),
        _QZResponse(200, payload=b"x" * 40, cookies={"s": 1}).serialize(),
        _QZResponse("qz:app:longer-than-fourteen", payload=[1, {"k": b"v"}]).serialize(),
        _QZResponse(b"\x00" * 20, payload=TempDataObject.STP("v", compression_info=(1, 0, 0, 3))).serialize(),
    ]

    def mutate(frame):
        choice = rng.randrange(5)
        data = bytearray(frame)
        if choice == 0 and data:
            for _ in range(rng.randrange(1, 4)):
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif choice == 1:
            del data[rng.randrange(len(data) + 1):]
        elif choice == 2:
            data += rng.randbytes(rng.randrange(1, 20))
        elif choice == 3:
            data = bytearray(rng.randbytes(rng.randrange(0, 64)))
        else:
            at = rng.randrange(len(data) + 1)
            data[at:at] = rng.randbytes(rng.randrange(1, 8))
        return bytes(data)

    # Damage, values without a Python form (NotImplementedError) and maps a dict cannot
    # hold (an unhashable key: TypeError) are refused; nothing else may come out.
    REFUSALS = (ValueError, NotImplementedError, TypeError)

    def read_all(message):
        for name in ("method", "route", "transport", "origin", "hasPayload", "command_value", "payloadSize"):
            try:
                getattr(message, name, None)
            except REFUSALS:
                pass
        for read in (lambda: message.cookies.to_dict(), getattr(message, "_payload_now", lambda: None)):
            try:
                read()
            except REFUSALS:
                pass

    for _ in range(20000):
        data = mutate(rng.choice(seeds))
        for cls in (QZRequest, _QZResponse):
            try:
                message = cls.deserialize(data)
            except ValueError:
                pass
            else:
                read_all(message)
                again = cls.deserialize(message.serialize())
                assert again.serialize() == message.serialize(), data.hex()
            try:
                probe = cls.try_deserialize_header(data)
            except ValueError:
                continue
            if probe is not None:
                message, offset, length = probe
                assert 0 < offset <= len(data), (data.hex(), offset)
                read_all(message)
    print("done")
''')


class HostileFramesTest(unittest.TestCase):
    def test_mutated_frames_never_crash(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                child = subprocess.run([sys.executable, "-c", CHILD, str(seed)], capture_output=True, text=True,
                                       timeout=600)
                self.assertEqual(child.returncode, 0, child.stderr[-3000:])
                self.assertEqual(child.stdout.strip(), "done")


if __name__ == "__main__":
    unittest.main()
