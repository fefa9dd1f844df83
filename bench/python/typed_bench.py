"""Typed values from Python: building them from lists and reading them back, against array,
struct and plain MessagePack lists on this interpreter.

Run: PYTHONPATH=build/python "$python" bench/python/typed_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
Prints microseconds per call (lower is better). The sequential and directory var_array
readbacks should cost about the same per item: both are read in one pass.
"""
import array
import timeit

import _qzobjects as qz


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number * 1e6


def main():
    ints = list(range(100000))
    floats = [i * 0.5 for i in range(100000)]
    texts = ["item-%d" % i for i in range(100000)]
    rows = [
        ("num_array 100k i64", lambda: qz.num_array(ints, "i64")),
        ("  array('q', list)", lambda: array.array("q", ints)),
        ("  msgpack_encode(list)", lambda: qz.msgpack_encode(ints)),
        ("num_array 100k f64", lambda: qz.num_array(floats, "f64")),
        ("var_array 100k str seq", lambda: qz.var_array(texts, "str")),
        ("var_array 100k str dir", lambda: qz.var_array(texts, "str", "dir")),
        ("typed_map 100k u32->str", lambda: qz.typed_map(ints, "u32", texts, "str")),
    ]
    for name, fn in rows:
        print(f"{name:28s} {best(fn, 10):10.1f} us")
    encoded = {
        "num_array i64": qz.msgpack_encode(qz.num_array(ints, "i64")),
        "plain list of ints": qz.msgpack_encode(ints),
        "var_array str seq": qz.msgpack_encode(qz.var_array(texts, "str")),
        "var_array str dir": qz.msgpack_encode(qz.var_array(texts, "str", "dir")),
        "plain list of str": qz.msgpack_encode(texts),
        "typed_map u32->str": qz.msgpack_encode(qz.typed_map(ints, "u32", texts, "str")),
    }
    for name, data in encoded.items():
        print(f"decode {name:21s} {best(lambda: qz.msgpack_decode(data), 10):10.1f} us")


if __name__ == "__main__":
    main()
