"""Body containers from Python.

1. STP of a ~1 KB document against the bare codec on the same value: value -> bytes as
   STPContainer(doc).serialize() and TempDataObject.STP(doc).serialize() against
   msgpack_encode(doc); bytes -> value as STPContainer.deserialize(data).payload and
   TempDataObject.deserialize(data, True).payload against msgpack_decode(packed).
   Target: the container costs at most 10% more.
2. ITP of a 1 MB text body with its default compression (zstd by the "txt" inType):
   serialize and deserialize times, throughput and compressed size.

Run: PYTHONPATH=build/python python3 bench/python/body_bench.py
Times are the best of several repetitions (the machine may be shared).
"""
import random
import timeit

import _qzobjects as qz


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


def stp_case():
    doc = document()
    packed = qz.msgpack_encode(doc)
    wire = qz.STPContainer(doc).serialize()
    assert wire[4:] == packed and qz.STPContainer.deserialize(wire).payload == doc
    n = 20000
    base_enc = best(lambda: qz.msgpack_encode(doc), n)
    base_dec = best(lambda: qz.msgpack_decode(packed), n)
    rows = [
        ("encode", "msgpack_encode", base_enc, base_enc),
        ("encode", "STPContainer(doc).serialize()", best(lambda: qz.STPContainer(doc).serialize(), n), base_enc),
        ("encode", "TempDataObject.STP(doc).serialize()", best(lambda: qz.TempDataObject.STP(doc).serialize(), n),
         base_enc),
        ("decode", "msgpack_decode", base_dec, base_dec),
        ("decode", "STPContainer.deserialize(data).payload",
         best(lambda: qz.STPContainer.deserialize(wire).payload, n), base_dec),
        ("decode", "TempDataObject.deserialize(data, True).payload",
         best(lambda: qz.TempDataObject.deserialize(wire, True).payload, n), base_dec),
    ]
    print(f"STP, document of {len(packed)} bytes packed ({len(wire)} as a container)")
    for direction, label, t, base in rows:
        print(f"  {direction}: {label:48s} {t * 1e6:8.2f} us  x{t / base:.2f}")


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
