"""FileObject.from_path against Python's own whole-file read.

Run: PYTHONPATH=build/python "$python" bench/python/file_bench.py
     ($python: the interpreter the build found, as README's "Developing" sets it)
Writes a 100 MB file into a temporary folder (removed afterwards), then times
FileObject.from_path(p) and open(p, 'rb').read() in alternation, the page cache warm for
both; prints the best and the median of each and their ratio (target: within 10%).
"""
import os
import statistics
import tempfile
import time

import _qzobjects as qz

SIZE = 100 * 1000 * 1000
ROUNDS = 15


def python_read(path):
    with open(path, "rb") as f:
        return f.read()


def timed(fn, path):
    start = time.perf_counter()
    result = fn(path)
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "blob.bin")
        with open(path, "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(SIZE // len(chunk)):
                f.write(chunk)
            f.write(chunk[: SIZE % len(chunk)])
        assert qz.FileObject.from_path(path).data == python_read(path)

        times = {"FileObject.from_path": [], "open().read()": []}
        for _ in range(ROUNDS):  # alternating, so both see the same machine load
            times["FileObject.from_path"].append(timed(qz.FileObject.from_path, path))
            times["open().read()"].append(timed(python_read, path))

    print(f"whole-file read of {SIZE / 1e6:.0f} MB, {ROUNDS} rounds each")
    for label, values in times.items():
        print(f"  {label:<22} best {min(values) * 1e3:8.2f} ms   median {statistics.median(values) * 1e3:8.2f} ms")
    ours, theirs = times["FileObject.from_path"], times["open().read()"]
    print(f"  ratio from_path / read: best {min(ours) / min(theirs):.3f}, "
          f"median {statistics.median(ours) / statistics.median(theirs):.3f}")


if __name__ == "__main__":
    main()
