"""Whether another thread runs while a call is under way. The caller raises the switch
interval so far (sys.setswitchinterval(30.0)) that the interpreter lock changes hands only
where a thread lets it go: the counting thread after each count, the call only if it lets
the lock go itself. With the lock held throughout the call, the count cannot move during it.
run.py puts this folder on sys.path."""
import threading
import time


class Counter:
    """A thread counting as fast as the interpreter lets it."""

    def __init__(self):
        self.count = 0
        self.running = True
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while self.running:
            self.count += 1
            time.sleep(0)  # lets the lock go

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.running = False
        self.thread.join()


def runs_beside(call, attempts=20):
    """Calls `call` until the counter moves during a call, at most `attempts` times; returns
    whether it moved, and the last call's result."""
    with Counter() as counter:
        for _ in range(attempts):
            before = counter.count
            out = call()
            if counter.count != before:
                return True, out
    return False, out
