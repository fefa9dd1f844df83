"""Body containers from Python.

1. STP of a ~1 KB document against the bare codec on the same value: value -> bytes as
   STPContainer(doc).serialize() and TempDataObject.STP(doc).serialize() against
   msgpack_encode(doc) (goal <= 1.15x); bytes -> value as STPContainer.deserialize(data).payload
   and TempDataObject.deserialize(data, True).payload against msgpack_decode(packed)
   (goal <= 1.20x). Each round times every case once, in turn, so a busy moment slows them
   alike; the best round of each counts.
2. ITP of a 1 MB text body with its default compression (zstd by the "txt" inType):
   serialize and deserialize times, throughput and compressed size.

Run: PYTHONPATH=build/python "$python" bench/python/body_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
"""
import random
import timeit

import _qzobjects as qz
from interleaved import interleaved


def document():
    rng = random.Random(7)
    doc = {
        "id": 123456789,
        "user": {"name": "Анна Петрова", "email": "anna@example.org", "roles": ["admin", "editor"]},
        "created": 1700000000123,
        "active": True,
        "score": 98.25,
        "tags": [f"tag-{i}" for i in range(12)],
        "items": [{"sku": f"SKU-{rng.randrange(10**6):06d}", "qty": rng.randrange(1, 9),
                   "price": round(rng.random() * 100, 2), "note": "x" * rng.randrange(5, 25)}
                  for _ in range(13)],
        "blob": bytes(range(64)),
        "meta": None,
    }
    return doc


def text_body(size=1 << 20):
    rng = random.Random(3)
    words = ["request", "response", "body", "container", "frame", "header", "payload", "value",
             "stream", "chunk", "server", "client", "domain", "cookie", "url", "path"]
    out = []
    total = 0
    while total < size:
        line = " ".join(rng.choice(words) for _ in range(12)) + f" {rng.randrange(10**6)}\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def best(fn, number, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def stp_case(rounds=15, calls=2000):
    doc = document()
    packed = qz.msgpack_encode(doc)
    wire = qz.STPContainer(doc).serialize()
    assert wire[4:] == packed and qz.STPContainer.deserialize(wire).payload == doc
    cases = {
        "msgpack_encode": lambda: qz.msgpack_encode(doc),
        "STPContainer(doc).serialize()": lambda: qz.STPContainer(doc).serialize(),
        "TempDataObject.STP(doc).serialize()": lambda: qz.TempDataObject.STP(doc).serialize(),
        "msgpack_decode": lambda: qz.msgpack_decode(packed),
        "STPContainer.deserialize(data).payload": lambda: qz.STPContainer.deserialize(wire).payload,
        "TempDataObject.deserialize(data, True).payload": lambda: qz.TempDataObject.deserialize(wire, True).payload,
    }
    best = interleaved({name: (fn, calls) for name, fn in cases.items()}, rounds)
    print(f"STP, document of {len(packed)} bytes packed ({len(wire)} as a container)")
    for name, base, goal in [("STPContainer(doc).serialize()", "msgpack_encode", "<= 1.15"),
                             ("TempDataObject.STP(doc).serialize()", "msgpack_encode", "<= 1.15"),
                             ("STPContainer.deserialize(data).payload", "msgpack_decode", "<= 1.20"),
                             ("TempDataObject.deserialize(data, True).payload", "msgpack_decode", "<= 1.20")]:
        print(f"  {name:48s} {best[name] * 1e6:8.2f} us vs {base} {best[base] * 1e6:8.2f} us"
              f"  ratio {best[name] / best[base]:5.2f}  goal {goal}")


def itp_case():
    body = text_body()
    itp = qz.ITPContainer("txt", body, 0)
    wire = itp.serialize()
    assert qz.ITPContainer.deserialize(wire).payload == body
    n = 5
    enc = best(lambda: itp.serialize(), n, repeat=5)
    build_enc = best(lambda: qz.TempDataObject.ITP("txt", body).serialize(), n, repeat=5)
    dec = best(lambda: qz.ITPContainer.deserialize(wire), n, repeat=5)
    mb = len(body) / 1e6
    print(f"ITP \"txt\", {len(body)} bytes of text -> {len(wire)} bytes (flag byte {wire[5]:02x})")
    print(f"  serialize:                     {enc * 1e3:8.2f} ms  {mb / enc:7.1f} MB/s")
    print(f"  TempDataObject.ITP + serialize: {build_enc * 1e3:8.2f} ms  {mb / build_enc:7.1f} MB/s")
    print(f"  deserialize:                   {dec * 1e3:8.2f} ms  {mb / dec:7.1f} MB/s")


def main():
    stp_case()
    itp_case()


if __name__ == "__main__":
    main()
