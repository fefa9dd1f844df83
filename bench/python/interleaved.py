"""The timing every benchmark script shares: cases timed in turn, round after round, so a
busy moment of a shared machine slows them alike; the best round of each counts."""
import time


def per_call(fn, calls, clock=time.perf_counter):
    start = clock()
    for _ in range(calls):
        fn()
    return (clock() - start) / calls


def interleaved(cases, rounds, clock=time.perf_counter):
    """cases: name -> (fn, calls). The best time per call of each, in seconds."""
    best = dict.fromkeys(cases, float("inf"))
    for _ in range(rounds):
        for name, (fn, calls) in cases.items():
            best[name] = min(best[name], per_call(fn, calls, clock))
    return best
