"""Peak memory of msgpack_encode / msgpack_decode on ~100 MB documents.

Run: PYTHONPATH=build/python "$python" bench/python/msgpack_memory_bench.py [--mb 100]
     ($python: the interpreter the build found, as README's "Developing" sets it)

Memory is the process's resident set as the kernel counts it (VmRSS / VmHWM of
/proc/self/status), so the native allocations of the codec are seen, not only Python's.
Each case runs in a fresh child process: the document is built, the high-water mark is
reset to the present resident size (/proc/self/clear_refs), the call is made, and the new
high-water mark is read.

- encode: the peak above the resident size before the call, over the size of the output
  (the output itself is part of the peak, so 1.00 is the floor). Goal: at most 1.5. "kept"
  is what stays resident once the output is dropped again while the document is still
  held: a UTF-8 copy left attached to a str would show there. Goal: 0.
- decode: the peak during the call above the resident size once it returned with the
  result still held, that is what the decoder holds beyond the objects it returns. Goal:
  at most a bounded scratch (DECODE_SCRATCH_GOAL). Memory the decoder freed but the
  allocator kept would hide in the result's share, so the resident size once the result is
  dropped again is shown too ("left"): it should fall back to where it started.

Documents: "records" (dicts of scalars, short strings and a small blob, the shape of an
API listing), "blobs" (a list of 1 MB bytes values), "text" (one long ASCII str) and
"widetext" (one long str of Cyrillic and Greek letters).
"""
import argparse
import gc
import json
import os
import subprocess
import sys

ENCODE_GOAL = 1.5
DECODE_SCRATCH_GOAL = 8 << 20
MB = 1 << 20


def status_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise SystemExit(f"no {field} in /proc/self/status")


def reset_peak():
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def records(target):
    # ~250 bytes packed per record
    count = target // 250
    return [{"id": i, "name": f"user-{i:08d}", "email": f"user{i}@example.org", "active": i % 3 == 0,
             "score": i * 0.25, "tags": ["alpha", "beta", f"t{i % 97}"], "blob": bytes([i % 251]) * 120,
             "note": "x" * (i % 40)} for i in range(count)]


def blobs(target):
    return [bytes([i % 256]) * MB for i in range(target // MB)]


def text(target):
    return "lorem ipsum dolor sit amet " * (target // 27)


def wide_text(target):
    return "лорем ипсум δολορ " * (target // 30)  # 30 bytes of UTF-8 per repeat


DOCUMENTS = {"records": records, "blobs": blobs, "text": text, "widetext": wide_text}


def child(case, name, target):
    import _qzobjects as qz
    doc = DOCUMENTS[name](target)
    if case == "decode":
        data = qz.msgpack_encode(doc)
        del doc
    gc.collect()
    gc.disable()
    before = status_kb("VmRSS")
    reset_peak()
    if case == "encode":
        result = qz.msgpack_encode(doc)
        size = len(result)
    else:
        result = qz.msgpack_decode(data)
        size = len(data)
    peak = status_kb("VmHWM")
    after = status_kb("VmRSS")
    del result
    gc.collect()
    left = status_kb("VmRSS")
    print(json.dumps({"before": before, "peak": peak, "after": after, "left": left, "size": size}))


def run(case, name, target):
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", case, name, str(target)],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=int, default=100)
    parser.add_argument("--child", nargs=3, metavar=("CASE", "DOCUMENT", "BYTES"))
    args = parser.parse_args()
    if args.child:
        case, name, target = args.child
        return child(case, name, int(target))
    target = args.mb * MB
    print(f"CPython {sys.version.split()[0]}; resident memory, each case in a fresh process")
    print(f"{'case':<7} {'document':<8} {'MB':>7}  {'peak MB':>8} {'ratio':>6} {'goal':>5} {'kept MB':>8}")
    for name in DOCUMENTS:
        m = run("encode", name, target)
        grown = m["peak"] - m["before"]
        print(f"{'encode':<7} {name:<8} {m['size'] / MB:>7.1f}  {grown / MB:>8.1f} {grown / m['size']:>6.2f}"
              f" {ENCODE_GOAL:>5.2f} {(m['left'] - m['before']) / MB:>8.1f}")
    print(f"{'case':<7} {'document':<8} {'MB':>7}  {'result MB':>9} {'scratch MB':>10} {'goal MB':>7}"
          f" {'left MB':>8}")
    for name in DOCUMENTS:
        m = run("decode", name, target)
        held = m["after"] - m["before"]
        scratch = max(0, m["peak"] - m["after"])
        print(f"{'decode':<7} {name:<8} {m['size'] / MB:>7.1f}  {held / MB:>9.1f} {scratch / MB:>10.1f}"
              f" {DECODE_SCRATCH_GOAL / MB:>7.1f} {(m['left'] - m['before']) / MB:>8.1f}")


if __name__ == "__main__":
    main()
