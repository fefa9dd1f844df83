"""Timestamps convert exactly, far from 1970 too, and large texts encode without a trace."""
import datetime
import sys
import unittest

from _qzobjects import msgpack_decode, msgpack_encode

UTC = datetime.timezone.utc
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=UTC)
FIRST = -62135596800  # 0001-01-01 00:00:00
LAST = 253402300799  # 9999-12-31 23:59:59


def stamp(secs, nanos):
    """The 96-bit timestamp form, which holds every pair."""
    return b"\xc7\x0c\xff" + nanos.to_bytes(4, "big") + secs.to_bytes(8, "big", signed=True)


def seconds_of(*fields):
    return (datetime.datetime(*fields, tzinfo=UTC) - EPOCH) // datetime.timedelta(seconds=1)


def reference(secs, nanos):
    """The moment in integers: nanoseconds to microseconds rounded half to even."""
    micros, rest = divmod(nanos, 1000)
    if rest > 500 or (rest == 500 and micros % 2):
        micros += 1
    return EPOCH + datetime.timedelta(microseconds=secs * 10**6 + micros)  # OverflowError outside the range


class TimestampDecodeTest(unittest.TestCase):
    CASES = [
        (FIRST, 0), (FIRST, 1000), (FIRST, 999), (FIRST - 1, 999_999_500), (FIRST - 1, 999_999_499),
        (-1, 0), (-1, 500_000_000), (-1, 999_999_499), (-1, 999_999_500), (-1, 999_999_999),
        (0, 0), (0, 499), (0, 500), (0, 501), (0, 1500), (0, 2500), (0, 999_999_999),
        (seconds_of(2000, 2, 29, 23, 59, 59), 999_999_999), (seconds_of(2024, 2, 29), 123_456_789),
        (seconds_of(1900, 2, 28, 23, 59, 59), 999_999_500), (seconds_of(1600, 2, 29, 12), 1),
        (seconds_of(3000, 1, 1), 123_457_000), (seconds_of(2262, 4, 11, 23, 47, 16), 854_775_807),
        (LAST, 999_999_000), (LAST, 999_999_499), (LAST, 999_999_500), (LAST + 1, 0),
        (2**62, 0), (-2**63, 0), (2**63 - 1, 999_999_999),
    ]

    def test_edges_against_an_integer_reference(self):
        for secs, nanos in self.CASES:
            with self.subTest(secs=secs, nanos=nanos):
                try:
                    expected = reference(secs, nanos)
                except OverflowError:
                    with self.assertRaises((ValueError, OverflowError, OSError)):
                        msgpack_decode(stamp(secs, nanos))
                    continue
                got = msgpack_decode(stamp(secs, nanos))
                self.assertEqual(got, expected)
                self.assertIs(got.tzinfo, UTC)
                self.assertIs(type(got), datetime.datetime)

    def test_out_of_range_raises_what_fromtimestamp_raises(self):
        for secs in (LAST + 1, FIRST - 1, 2**40):
            with self.subTest(secs=secs):
                with self.assertRaises(Exception) as ours:
                    msgpack_decode(stamp(secs, 0))
                with self.assertRaises(Exception) as theirs:
                    datetime.datetime.fromtimestamp(float(secs), UTC)
                self.assertIs(type(ours.exception), type(theirs.exception))
                self.assertEqual(str(ours.exception), str(theirs.exception))


class DatetimeRoundTripTest(unittest.TestCase):
    class Moment(datetime.datetime):
        """A subclass: encoded through replace() and timestamp() rather than its fields."""

    MOMENTS = [(1, 1, 1, 0, 0, 0, 1), (1969, 12, 31, 23, 59, 59, 500000), (2000, 2, 29, 0, 0, 0, 0),
               (3000, 1, 1, 0, 0, 0, 123457), (9999, 12, 31, 23, 59, 59, 999999)]

    def test_utc_datetimes_come_back_to_the_microsecond(self):
        for fields in self.MOMENTS:
            moment = datetime.datetime(*fields, tzinfo=UTC)
            with self.subTest(moment=moment):
                packed = msgpack_encode(moment)
                self.assertEqual(packed, msgpack_encode(self.Moment(*fields, tzinfo=UTC)))
                self.assertEqual(msgpack_decode(packed), moment)


class LargeTextTest(unittest.TestCase):
    def test_large_non_ascii_str_is_not_grown(self):
        text = "жизнь δ " * (1 << 17)
        size = sys.getsizeof(text)
        for value in (text, [text], {"body": text}):
            with self.subTest(kind=type(value).__name__):
                packed = msgpack_encode(value)
                self.assertEqual(sys.getsizeof(text), size)
                self.assertEqual(msgpack_decode(packed), value)

    def test_large_texts_and_bytes_alone(self):
        for value in ("a" * 70000, "é" * 70000, "a\ud800b" * 30000, b"\x01" * 70000):
            with self.subTest(kind=type(value).__name__, length=len(value)):
                packed = msgpack_encode(value)
                self.assertEqual(packed, msgpack_encode([value])[1:])
                expected = value.encode("utf-8", "surrogatepass").decode("utf-8", "replace") \
                    if isinstance(value, str) else value
                self.assertEqual(msgpack_decode(packed), expected)


if __name__ == "__main__":
    unittest.main()
