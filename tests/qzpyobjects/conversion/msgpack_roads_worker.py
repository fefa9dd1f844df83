"""Runs msgpack_encode and msgpack_decode over a seeded corpus and prints one line per case;
then the same values as bodies: containers, TempDataObject, requests and responses, each
written, read back, and read from mutated container bytes; then STP and DMP bodies holding
documents as a peer may spell them, unpacked on every road and sent on.

Run: python msgpack_roads_worker.py SEED COUNT, with the module to test first on sys.path.
test_msgpack_roads.py runs this against the module and its copy built with
QZ_MSGPACK_TWO_STEP and compares the output line by line: the direct roads and the two-step
roads must give the same bytes, the same objects and the same errors. Everything here
depends on the seed alone, so both runs see the same inputs.
"""
import datetime
import enum
import os
import random
import sys

import _qzobjects as qz

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from streaming_helpers import drained, resolve  # noqa: E402

UTC = datetime.timezone.utc


class IntE(enum.IntEnum):
    A = 7
    B = 2**70


class StrE(str, enum.Enum):
    A = "value"


class Text(str):
    pass


class Number(int):
    pass


class Real(float):
    pass


class Raw(bytes):
    pass


class Items(list):
    pass


class Table(dict):
    pass


class BadText(str):
    def __str__(self):
        raise RuntimeError("no text")


class Shrinker(str):
    """A str subclass whose conversion empties the list it sits in."""

    target = None

    def __str__(self):
        if self.target is not None:
            del self.target[:]
        return "shrunk"


class Grower(str):
    """A str subclass whose conversion adds entries to the dict it sits in."""

    target = None

    def __str__(self):
        if self.target is not None:
            self.target[object()] = 1
        return "grown"


def nested(depth, inner):
    for _ in range(depth):
        inner = [inner]
    return inner


class Corpus:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    # ---- Python values for msgpack_encode ----

    def text(self):
        rng = self.rng
        kind = rng.randrange(6)
        n = rng.choice([0, 1, 5, 24, 25, 31, 32, 40, 255, 256])
        if kind == 0:
            return "".join(chr(rng.randrange(32, 127)) for _ in range(n))
        if kind == 1:
            return "".join(chr(rng.choice([rng.randrange(0x80, 0x800), rng.randrange(0x800, 0xD800),
                                           rng.randrange(0xE000, 0x10000), rng.randrange(0x10000, 0x110000)]))
                           for _ in range(n // 3 + 1))
        if kind == 2:  # lone surrogates
            return "a" + chr(rng.randrange(0xD800, 0xE000)) * rng.randrange(1, 3) + "b"
        if kind == 3:
            return rng.choice(["id", "name", "ok", "type", "k", ""])
        if kind == 4 and rng.random() < 0.005:
            return "x" * rng.choice([65535, 65536, 70000])
        return "value-" + "x" * rng.randrange(20, 50)

    def integer(self):
        rng = self.rng
        bits = rng.choice([3, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 62, 63, 64, 65, 100, 300])
        edge = rng.choice([0, 0, 1, -1])
        v = rng.choice([2**bits + edge, -(2**bits) + edge, rng.randrange(-2**bits, 2**bits)])
        return v

    def scalar(self):
        rng = self.rng
        kind = rng.randrange(22)
        if kind == 0:
            return None
        if kind == 1:
            return rng.random() < 0.5
        if kind in (2, 3, 4):
            return self.integer()
        if kind == 5:
            return rng.choice([0.0, -0.0, 1.5, float("inf"), float("-inf"), float("nan"), 1e308, 5e-324,
                               rng.uniform(-1e10, 1e10)])
        if kind in (6, 7, 8):
            return self.text()
        if kind == 9:
            return rng.randbytes(rng.choice([0, 1, 31, 255, 256, 65536 if rng.random() < 0.01 else 3]))
        if kind == 10:
            return bytearray(rng.randbytes(rng.randrange(5)))
        if kind == 11:
            secs = rng.choice([0, 1, 2**32 - 1, 2**32, 2**34, -1, -2**31, rng.randrange(-2**35, 2**35)])
            us = rng.choice([0, 1, 999999, rng.randrange(10**6)])
            try:
                return datetime.datetime.fromtimestamp(secs, UTC).replace(microsecond=us)
            except (OverflowError, OSError, ValueError):
                return datetime.datetime(2024, 1, 1, microsecond=us, tzinfo=UTC)
        if kind == 12:
            return rng.choice([IntE.A, IntE.B, StrE.A])
        if kind == 13:
            return rng.choice([Text("sub"), Number(rng.randrange(-2**70, 2**70)), Real(2.5), Raw(b"r")])
        if kind == 14:
            return BadText("bad")
        if kind == 15 and rng.random() < 0.2:
            return rng.choice([set(), object(), datetime.date(2024, 1, 1), memoryview(b""), complex(1, 2)])
        if kind == 16:
            return self.typed()
        if kind == 17:
            return rng.choice([True, False, 0, 1, -1, 127, 128, -32, -33, 255, 256])
        return self.text()

    def typed(self):
        rng = self.rng
        kind = rng.randrange(4)
        if kind == 0:
            dtype = rng.choice(["u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64", "bool"])
            if dtype == "bool":
                items = [rng.random() < 0.5 for _ in range(rng.randrange(5))]
            elif dtype.startswith("f"):
                items = [rng.uniform(-10, 10) for _ in range(rng.randrange(5))]
            else:
                items = [rng.randrange(0, 100) for _ in range(rng.randrange(5))]
            return qz.num_array(items, dtype)
        if kind == 1:
            return qz.var_array(["a", "bc", ""], "str", rng.choice(["seq", "dir"]))
        if kind == 2:
            return qz.typed_map([1, 2, 2], "u8", ["x", "y", "z"], "str", rng.random() < 0.5)
        return qz.u256(bytes(rng.randrange(256) for _ in range(32)))

    def value(self, depth=0):
        """A random value of at most about 200 objects."""
        if depth == 0:
            self.budget = 200
        rng = self.rng
        self.budget -= 1
        if depth > 5 or self.budget <= 0 or rng.random() < 0.45:
            return self.scalar()
        kind = rng.randrange(8)
        n = rng.choice([0, 1, 2, 3, 15, 16, 17])
        if kind < 3:
            return [self.value(depth + 1) for _ in range(n)]
        if kind == 3:
            return tuple(self.value(depth + 1) for _ in range(n))
        if kind == 4:
            return Items(self.value(depth + 1) for _ in range(min(n, 3)))
        table = {}
        for _ in range(n):
            key = self.scalar()
            try:
                table[key] = self.value(depth + 1)
            except TypeError:  # unhashable
                pass
        return Table(table) if kind == 5 else table

    def hostile(self):
        rng = self.rng
        kind = rng.randrange(6)
        if kind == 0:
            depth = rng.choice([510, 511, 512, 513, 514])
            return nested(depth, rng.choice([None, [], {}, (), "x", [1], 2**70]))
        if kind == 1:
            depth = rng.choice([510, 511, 512, 513])
            inner = {} if rng.random() < 0.5 else {"k": 1}
            for _ in range(depth):
                inner = {"k": inner}
            return inner
        if kind == 2:
            items = [1, 2, 3, 4]
            shrink = Shrinker("s")
            shrink.target = items
            items.insert(rng.randrange(4), shrink)
            return [items] if rng.random() < 0.5 else items
        if kind == 3:
            table = {"a": 1, "b": 2}
            grow = Grower("g")
            grow.target = table
            table["c"] = grow
            return table
        if kind == 4:
            return [2**64 - 1, 2**63, -(2**63), -(2**63) - 1, 2**64, -(2**64), 2**127, -(2**127) - 1]
        return [self.value() for _ in range(rng.randrange(2, 30))]

    # ---- bytes for msgpack_decode ----

    def header(self, base_fix, fix_limit, forms, n):
        if n < fix_limit:
            return bytes([base_fix | n])
        for marker, width in forms:
            if n < 1 << (8 * width):
                return bytes([marker]) + n.to_bytes(width, "big")
        raise ValueError(n)

    def ext(self, code, payload):
        fix = {1: 0xD4, 2: 0xD5, 4: 0xD6, 8: 0xD7, 16: 0xD8}
        n = len(payload)
        if n in fix and self.rng.random() < 0.8:
            head = bytes([fix[n]])
        else:
            head = self.header(0, 0, [(0xC7, 1), (0xC8, 2), (0xC9, 4)], n)
        return head + bytes([code & 0xFF]) + payload

    def fdmap(self, depth):
        rng = self.rng
        count = rng.randrange(4)
        keys = [self.document(depth + 1, leaf=True) for _ in range(count)]
        values = [self.document(depth + 1) for _ in range(count)]
        offsets, at = [], 0
        for v in values:
            offsets.append(at if rng.random() < 0.9 else rng.randrange(at + 2))
            at += len(v)
        directory = b"".join(k + bytes([o]) for k, o in zip(keys, offsets) if o < 64)
        payload = bytes([count]) + directory + b"".join(values)
        return self.ext(30, payload)

    def document(self, depth=0, leaf=False):
        """A MessagePack document that is mostly well formed, with every marker family."""
        if depth == 0:
            self.budget = 200
        rng = self.rng
        self.budget -= 1
        if leaf or depth > 4 or self.budget <= 0 or rng.random() < 0.4:
            kind = rng.randrange(16)
            if kind == 0:
                return bytes([rng.choice([0xC0, 0xC2, 0xC3, rng.randrange(0x80), rng.randrange(0xE0, 0x100)])])
            if kind == 1:
                width = rng.choice([1, 2, 4, 8])
                return bytes([rng.choice({1: [0xCC, 0xD0], 2: [0xCD, 0xD1], 4: [0xCE, 0xD2, 0xCA],
                                          8: [0xCF, 0xD3, 0xCB]}[width])]) + rng.randbytes(width)
            if kind in (2, 3):
                text = rng.choice([b"a", b"id", b"\xc3\xa9", b"\xff", b"\xed\xa0\x80", b"\xf0\x9f\x98\x80",
                                   b"\xc0\x80", b"x" * 40, rng.randbytes(rng.randrange(4))])
                return self.header(0xA0, 32, [(0xD9, 1), (0xDA, 2), (0xDB, 4)], len(text)) + text
            if kind == 4:
                data = rng.randbytes(rng.randrange(5))
                return self.header(0, 0, [(0xC4, 1), (0xC5, 2), (0xC6, 4)], len(data)) + data
            if kind == 5:
                length = rng.choice([4, 8, 12, 2, 0])
                payload = rng.randbytes(length)
                if length == 8 and rng.random() < 0.5:
                    payload = ((rng.randrange(2**30) << 34) | rng.randrange(2**34)).to_bytes(8, "big")
                return self.ext(-1, payload)
            if kind == 6:
                return self.ext(rng.choice(list(range(0, 40)) + [0x80, 0xFE]), rng.randbytes(rng.randrange(5)))
            if kind == 7:
                return self.ext(35, rng.randbytes(rng.randrange(12)))
            if kind == 8:
                return self.ext(36, rng.randbytes(rng.choice([32, 32, 31, 33])))
            if kind == 9:
                return qz.msgpack_encode(self.typed())
            if kind == 10:
                return bytes([0x90 if rng.random() < 0.5 else 0x80])
            if kind == 11:
                try:
                    return qz.msgpack_encode(self.scalar())
                except (TypeError, ValueError):
                    return b"\xc0"
            return bytes([rng.randrange(256)])
        kind = rng.randrange(6)
        n = rng.choice([1, 2, 3, 16, 17])
        if kind < 2:
            return self.header(0x90, 16, [(0xDC, 2), (0xDD, 4)], n) + b"".join(
                self.document(depth + 1) for _ in range(n))
        if kind < 4:
            return self.header(0x80, 16, [(0xDE, 2), (0xDF, 4)], n) + b"".join(
                self.document(depth + 1, leaf=rng.random() < 0.7) + self.document(depth + 1) for _ in range(n))
        if kind == 4:
            inner = self.document(depth + 1)
            if rng.random() < 0.2:
                inner += b"\xc0"
            return self.ext(37, inner)
        return self.fdmap(depth)

    def mutate(self, data):
        rng = self.rng
        data = bytearray(data)
        for _ in range(rng.randrange(1, 4)):
            op = rng.randrange(6)
            if op == 0 and data:
                data[rng.randrange(len(data))] = rng.randrange(256)
            elif op == 1 and data:
                del data[rng.randrange(len(data)):]
            elif op == 2:
                data.insert(rng.randrange(len(data) + 1), rng.choice([0xC1, 0x91, 0x81, 0xDC, 0xDF, 0xD4, 0xC7, 0xA5]))
            elif op == 3 and data:
                del data[rng.randrange(len(data))]
            elif op == 4:
                data += bytes([rng.randrange(256)])
            else:
                at = rng.randrange(len(data) + 1)
                data[at:at] = self.document(3)
        return bytes(data)

    def deep(self):
        rng = self.rng
        depth = rng.choice([1023, 1024, 1025])
        opener = rng.choice([b"\x91", b"\x81\xc0", b"\xdc\x00\x01"])
        tail = rng.choice([b"\xc0", b"\x90", b"\xd4\x25\xc0", b"\xd4\x01\x00", b"\x81\x90\x01", b"\xc1"])
        return opener * depth + tail


def outcome(call, hexed=False):
    try:
        result = call()
        return "ok " + (result.hex() if hexed else repr(result))
    except BaseException as error:  # PanicException derives from BaseException
        return "raise %s: %r notes=%r" % (type(error).__name__, str(error), getattr(error, "__notes__", None))


ZSTD = (1, 0, 0, 3)
STP_HEAD = bytes.fromhex("00020000")
URL = qz.Url("qz://host/path?a=1")


def body_cases(value, compressed):
    """Every road a value takes as a body: made, written, read back."""
    compression = ZSTD if compressed else None

    def stp():
        made = qz.STPContainer(value, 3, compression)
        wire = made.serialize()
        return wire, made.payload, qz.STPContainer.deserialize(wire).payload

    def dmp():
        made = qz.DMPContainer("schema", value, 1, compression, 2)
        wire = made.serialize()
        return wire, made.payload, qz.DMPContainer.deserialize(wire).payload

    def tdo():
        made = qz.TempDataObject.STP(value, 0, compression)
        wire = made.serialize()
        read = qz.TempDataObject.deserialize(wire, False)
        return wire, made.payload, read.payload, qz.TempDataObject.deserialize(wire, True).payload

    def request():
        made = qz.QZRequest("GET", URL, payload=value, cookies={"k": 1})
        frame = made.serialize()
        read = qz.QZRequest.deserialize(frame)
        return frame, made.payloadSize, made.hasPayload, resolve(made.payload), resolve(read.payload), read.payloadSize

    def response():
        made = qz._QZResponse("ok", payload=value)
        frame = made.serialize()
        read = qz._QZResponse.deserialize(frame)
        return frame, made.payloadSize, made._payload_now(), read._payload_now(), made.serializeHeader()

    return [("stp", stp), ("dmp", dmp), ("tdo", tdo), ("request", request), ("response", response)]


def awkward_bodies():
    """Fixed values at the edges: the nesting limits of conversion and of the encoder, and a
    failure at every position of a short list."""
    values = [nested(depth, inner) for depth in (510, 511, 512, 513) for inner in ([], {}, None, [1])]
    values += [{"k": nested(511, [])}, [Text("t"), Number(5), IntE.B, StrE.A, datetime.datetime(2024, 5, 1, tzinfo=UTC)]]
    values += [[1] * k + [object()] + [2] * (3 - k) for k in range(4)]
    values += [[1] * k + [nested(513, 0)] + [set()] * (2 - k) for k in range(3)]
    return values


def bodies(corpus, count, documents, out):
    rng = corpus.rng
    for i, value in enumerate(awkward_bodies()):
        for name, call in body_cases(value, compressed=i % 2 == 1):
            out.write("awkward %d %s %s\n" % (i, name, outcome(call)))
    for i in range(count):
        value = corpus.hostile() if i % 25 == 0 else corpus.value()
        for name, call in body_cases(value, compressed=rng.random() < 0.2):
            out.write("body %d %s %s\n" % (i, name, outcome(call)))
    for i in range(count):
        data = corpus.mutate(rng.choice(documents)) if documents and i % 2 else corpus.document()
        wire = STP_HEAD + data
        out.write("stp-read %d %s %s\n" % (i, data.hex(), outcome(lambda: qz.STPContainer.deserialize(wire).payload)))
        frame = qz.QZRequest("GET", URL, payload=qz.TempDataObject.deserialize(wire)).serialize()
        out.write("request-read %d %s\n" % (i, outcome(lambda: resolve(qz.QZRequest.deserialize(frame).payload))))


# ---- received STP and DMP bodies, sent on after they are unpacked ----

DMP_HEAD = bytes.fromhex("0005000173" "0000")


def sent_on(message):
    """What a received message sends once its body has been unpacked."""
    tdo = resolve(message.tdo)
    return (message.serialize(), message.payloadSize, drained(message.iter.raw()),
            None if tdo is None else tdo.serialize())


def container_roads(wire):
    """The roads through the container classes and TempDataObject."""
    kind = qz.STPContainer if wire[1] == 2 else qz.DMPContainer

    def container():
        read = kind.deserialize(wire)
        return read.payload, read.serialize()

    def unpacked():
        read = qz.TempDataObject.deserialize(wire, True)
        return read.payload, read.serialize()

    # A read that fails leaves the body as it came: what is sent afterwards is recorded too.
    def after_payload():
        held = qz.TempDataObject(wire)
        return outcome(lambda: held.payload), held.serialize(), outcome(lambda: held.container.serialize())

    def after_container():
        held = qz.TempDataObject(wire)
        return outcome(lambda: held.container.serialize()), held.serialize()

    return [("container", container), ("unpacked", unpacked), ("after-payload", after_payload),
            ("after-container", after_container)]


def message_roads(wire):
    """The roads through a received request and response."""
    body = qz.TempDataObject(wire)

    def request():
        read = qz.QZRequest.deserialize(qz.QZRequest("GET", URL, payload=body).serialize())
        before = read.serialize()
        return before, outcome(lambda: resolve(read.payload)), sent_on(read)

    def response():
        read = qz._QZResponse.deserialize(qz._QZResponse("ok", payload=body).serialize())
        before = read.serialize()
        return before, outcome(read._payload_now), sent_on(read)

    return [("request", request), ("response", response)]


def received_values(corpus, count, documents):
    """Values as a peer may spell them: fixed forms at the edges, then random, respelled and
    mutated documents."""
    values = [bytes.fromhex(h) for h in ("d411ab", "cc05", "ca3fc00000", "d903616263", "d7ff0000000000000001",
                                         "dc0000", "de0000", "ddffffffff", "c0", "90", "80", "c1", "")]
    values += [b"\x91" * depth + leaf for depth in (511, 512, 513) for leaf in (b"\xc0", b"\x90", b"\xdc\x00\x00")]
    for i in range(count):
        data = corpus.document()
        if documents and i % 3 == 1:
            data = corpus.rng.choice(documents)
        if i % 3 == 2:
            data = corpus.mutate(data)
        values.append(data)
    return values


def received(corpus, count, documents, out, roads, label):
    for i, value in enumerate(received_values(corpus, count, documents)):
        for head in (STP_HEAD, DMP_HEAD):
            wire = head + value
            for name, call in roads(wire):
                out.write("%s %d %s %s %s\n" % (label, i, wire.hex(), name, outcome(call)))


# ---- big integers, unsigned 64-bit integers and datetimes, at their edges ----

class Moment(datetime.datetime):
    pass


def scalar_edges(seed):
    """Values and documents for the integer and datetime roads, from their own generator."""
    rng = random.Random(seed + 1)
    values, documents = [], []
    for bits in [63, 64, 65, 70, 100, 127, 128, 129, 500, 1023, 1024, 1025, 2000]:
        for v in (2**bits - 1, 2**bits, -(2**bits), -(2**bits) - 1, rng.randrange(-2**bits, 2**bits)):
            values += [v, Number(v), [v, -v]]
    values += [2**63 + rng.randrange(2**63) for _ in range(20)] + [2**64 - 1, 2**63]
    fixed = datetime.timezone(datetime.timedelta(hours=5, minutes=30))
    for year, month, day in [(1, 1, 1), (1969, 12, 31), (1970, 1, 1), (2000, 2, 29), (2024, 2, 29),
                             (2100, 3, 1), (3000, 1, 1), (9999, 12, 31)]:
        for us in (0, 1, 500000, 999999, rng.randrange(10**6)):
            moment = datetime.datetime(year, month, day, 23, 59, 59, us, tzinfo=UTC)
            values += [moment, Moment(year, month, day, 12, 0, 0, us, tzinfo=UTC), {"at": [moment]}]
            if 1 < year < 9999:
                values += [moment.replace(tzinfo=fixed), moment.replace(tzinfo=None)]
    for secs in [-2**63, -62135596801, -62135596800, -1, 0, 1, 2**32, 2**34, 253402300799, 253402300800, 2**62]:
        for nanos in (0, 1, 499, 500, 1500, 999999499, 999999500, 999999999, rng.randrange(10**9)):
            documents.append(b"\xc7\x0c\xff" + nanos.to_bytes(4, "big") + secs.to_bytes(8, "big", signed=True))
    for n in [0, 1, 8, 9, 12, 13, 16, 17, 40]:
        documents.append(bytes([0xC7, n, 35]) + rng.randbytes(n))
    return values, documents


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    values, edge_documents = scalar_edges(seed)
    for i, value in enumerate(values):
        sys.stdout.write("edge encode %d %s\n" % (i, outcome(lambda: qz.msgpack_encode(value), hexed=True)))
    for i, data in enumerate(edge_documents):
        sys.stdout.write("edge decode %d %s %s\n" % (i, data.hex(), outcome(lambda: qz.msgpack_decode(data))))
    corpus = Corpus(seed)
    unraisable = []
    sys.unraisablehook = lambda u: unraisable.append("%s: %s" % (type(u.exc_value).__name__, u.exc_value))
    out = sys.stdout
    documents = []
    for i in range(count):
        value = corpus.hostile() if i % 50 == 0 else corpus.value()

        line = outcome(lambda: qz.msgpack_encode(value), hexed=True)
        out.write("encode %d %s unraisable=%r\n" % (i, line, unraisable))
        unraisable.clear()
        if line.startswith("ok "):
            documents.append(bytes.fromhex(line[3:].split(" ")[0]))
    for i in range(count * 4):
        kind = i % 8
        if kind < 3 and documents:
            data = corpus.mutate(corpus.rng.choice(documents))
        elif kind < 6:
            data = corpus.document()
            if corpus.rng.random() < 0.5:
                data = corpus.mutate(data)
        elif kind == 6:
            data = corpus.deep() if corpus.rng.random() < 0.1 else corpus.rng.randbytes(corpus.rng.randrange(12))
        else:
            data = corpus.rng.choice(documents) if documents else b""
        for raw_str in (False, True):
            line = outcome(lambda: qz.msgpack_decode(data, raw_str))
            out.write("decode %d raw_str=%s %s %s\n" % (i, raw_str, data.hex(), line))
    bodies(corpus, count // 6, documents, out)
    received(corpus, count // 3, documents, out, container_roads, "received")
    received(corpus, count // 6, documents, out, message_roads, "received-message")


if __name__ == "__main__":
    main()
