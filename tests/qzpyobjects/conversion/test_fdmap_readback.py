import unittest

from _qzobjects import msgpack_decode, msgpack_encode


def varint(n):
    assert n < 64
    return bytes([n])


def ext30(payload):
    n = len(payload)
    fix = {1: 0xD4, 2: 0xD5, 4: 0xD6, 8: 0xD7, 16: 0xD8}
    if n in fix:
        return bytes([fix[n], 30]) + payload
    assert n < 256
    return bytes([0xC7, n, 30]) + payload


def fdmap(pairs, offsets=None):
    """An fdmap extension from (key, value) pairs of Python values, canonical unless offsets are given."""
    keys = [msgpack_encode(k) for k, _ in pairs]
    values = [v if isinstance(v, bytes) and v[:1] in (b"\xc7", b"\xd4", b"\xd5", b"\xd6", b"\xd7", b"\xd8")
              else msgpack_encode(v) for _, v in pairs]
    if offsets is None:
        offsets, at = [], 0
        for v in values:
            offsets.append(at)
            at += len(v)
    directory = b"".join(k + varint(o) for k, o in zip(keys, offsets))
    return ext30(varint(len(pairs)) + directory + b"".join(values))


def nest(doc, levels):
    """`levels` fdmap maps around `doc`, each holding it under the key "k"."""
    for _ in range(levels):
        payload = b"\x01\xa1k\x00" + doc
        doc = bytes([0xC8]) + len(payload).to_bytes(2, "big") + b"\x1e" + payload
    return doc


class FdmapReadbackTest(unittest.TestCase):
    def test_documented_example_and_empty_map(self):
        self.assertEqual(msgpack_decode(bytes.fromhex("c7051e01a1610001")), {"a": 1})
        self.assertEqual(msgpack_decode(bytes.fromhex("d41e00")), {})

    def test_later_duplicate_wins(self):
        self.assertEqual(msgpack_decode(fdmap([("a", 1), ("a", 2)])), {"a": 2})

    def test_nested_maps_and_inside_documents(self):
        inner = fdmap([("x", [1, 2]), ("y", None)])
        doc = b"\x92" + inner + fdmap([("in", inner)])
        self.assertEqual(msgpack_decode(doc), [{"x": [1, 2], "y": None}, {"in": {"x": [1, 2], "y": None}}])

    def test_noncanonical_offsets_are_read_where_they_point(self):
        # Values stored in the other order: offsets need not be canonical, only disjoint.
        payload = b"\x02" + b"\xa1a" + b"\x01" + b"\xa1b" + b"\x00" + b"\x02" + b"\x01"
        self.assertEqual(msgpack_decode(ext30(payload)), {"a": 1, "b": 2})

    def test_errors(self):
        deep = nest(bytes.fromhex("d41e00"), 40)
        cases = [
            (bytes.fromhex("c7001e"), "fdmap decode: Truncated"),
            (bytes.fromhex("c7021e05a1"), 'fdmap decode: Invalid("fdmap count exceeds payload")'),
            (fdmap([("a", 1), ("b", 2)], offsets=[0, 0]), 'fdmap decode: Invalid("fdmap values overlap")'),
            (deep, 'fdmap decode: Invalid("fdmap nesting too deep")'),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as cm:
                    msgpack_decode(data)
                self.assertEqual(str(cm.exception), message)

    def test_nesting_at_the_limit_decodes(self):
        value = msgpack_decode(nest(bytes.fromhex("d41e00"), 32))
        for _ in range(32):
            value = value["k"]
        self.assertEqual(value, {})

    def test_containers_are_counted_across_levels(self):
        # Each level alone is shallow; together they exceed what one document may nest.
        def level(inner, arrays):
            payload = b"\x01\xa1k\x00" + b"\x91" * arrays + inner
            return bytes([0xC9]) + len(payload).to_bytes(4, "big") + b"\x1e" + payload

        doc = bytes.fromhex("d41e00")
        for _ in range(12):
            doc = level(doc, 80)
        self.assertIsInstance(msgpack_decode(doc), dict)
        for _ in range(4):
            doc = level(doc, 80)
        with self.assertRaises(ValueError) as cm:
            msgpack_decode(doc)
        self.assertEqual(str(cm.exception), 'fdmap decode: Invalid("fdmap nesting too deep")')

    def test_enclosing_document_containers_count_too(self):
        inner = fdmap([("k", [1])])
        self.assertEqual(msgpack_decode(b"\x91" * 1021 + inner), self.wrap([{"k": [1]}], 1020))
        # Empty containers never count, like in the decoder.
        self.assertEqual(msgpack_decode(b"\x91" * 1023 + fdmap([("k", [])])), self.wrap([{"k": []}], 1022))
        with self.assertRaises(ValueError) as cm:
            msgpack_decode(b"\x91" * 1023 + inner)
        self.assertEqual(str(cm.exception), 'fdmap decode: Invalid("fdmap nesting too deep")')

    @staticmethod
    def wrap(value, levels):
        for _ in range(levels):
            value = [value]
        return value

    def test_shared_offsets_cannot_multiply_work(self):
        # 60 entries all pointing at one nested map: refused at once, where sharing would
        # let every nested level multiply what a few hundred bytes turn into.
        inner = fdmap([("k", 7)])
        entries = b"".join(msgpack_encode("k%d" % i) + b"\x00" for i in range(60))
        payload = bytes([60]) + entries + inner
        data = bytes([0xC8]) + len(payload).to_bytes(2, "big") + b"\x1e" + payload
        with self.assertRaises(ValueError) as cm:
            msgpack_decode(data)
        self.assertEqual(str(cm.exception), 'fdmap decode: Invalid("fdmap values overlap")')


if __name__ == "__main__":
    unittest.main()
