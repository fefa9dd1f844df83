"""Another thread's wait for the interpreter lock while a call runs, as the benchmarks of
work done with the lock let go measure it: a ticker thread sleeps a tick at a time and notes
its longest wait beyond that sleep; the call's result is freed only after the ticker stops,
so freeing it is not counted. Rounds alternate with an idle stretch as long as the call,
whose longest wait is the ticker's own noise."""
import threading
import time

TICK = 0.001


def longest_wait(work, tick=TICK):
    """The ticker's longest wait beyond its sleep while `work` runs, and the work's time."""
    longest = [0.0]
    running = True

    def ticking():
        last = time.perf_counter()
        while running:
            time.sleep(tick)
            now = time.perf_counter()
            longest[0] = max(longest[0], now - last - tick)
            last = now

    ticker = threading.Thread(target=ticking)
    ticker.start()
    time.sleep(0.05)  # the ticker is under way
    longest[0] = 0.0
    start = time.perf_counter()
    result = work()
    took = time.perf_counter() - start
    running = False
    ticker.join()
    del result
    return longest[0], took


def rounds_of(call, rounds, tick=TICK):
    """Per round: the call's longest wait, that of an idle stretch as long, the call's time."""
    for _ in range(rounds):
        wait, took = longest_wait(call, tick)
        yield wait, longest_wait(lambda: time.sleep(took), tick)[0], took
