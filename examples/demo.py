"""A short tour of _qzobjects: values to MessagePack and back, and response commands."""
import datetime

import _qzobjects as qz

document = {
    "user": "ada",
    "id": 2**70,                      # beyond 64 bits: travels as a big integer
    "scores": [1, -2, 3.5],
    "avatar": b"\x89PNG",
    "seen": datetime.datetime(2024, 1, 1, 12, 30, tzinfo=datetime.timezone.utc),
    "tags": ("a", "b"),
    "nested": {"ok": True, "none": None},
}

packed = qz.msgpack_encode(document)
print(f"msgpack_encode: {len(packed)} bytes: {packed.hex()}")
print("msgpack_decode:", qz.msgpack_decode(packed))

for value in (True, 200, "qz:app:404", b"\x00"):
    command = qz.CommandObject(value)
    print(f"{command!r}: ok={command.ok} text={str(command)!r} "
          f"app.NotFound={command.is_(['app', 'NotFound'])} wire={command.serializable()!r}")
