"""The streaming-source probe of both message classes: `__aiter__` is looked up as an
attribute, so whatever Python's own lookup says decides, and only AttributeError means
"not a stream"."""
import unittest

from _qzobjects import QZRequest, Url, _QZResponse


class Lookup:
    """Payload classes whose `__aiter__` lookup ends in each of the ways Python allows."""

    class Plain:
        def __aiter__(self):
            return self

    class PropertyRaising:
        @property
        def __aiter__(self):
            raise RuntimeError("property says no")

    class PropertyMissing:
        @property
        def __aiter__(self):
            raise AttributeError("__aiter__")

    class UnsetSlot:
        __slots__ = ("__aiter__",)

    class Hidden:
        def __aiter__(self):
            return self

        def __getattribute__(self, name):
            if name == "__aiter__":
                raise AttributeError(name)
            return object.__getattribute__(self, name)

    class GuardedRaising:
        def __aiter__(self):
            return self

        def __getattribute__(self, name):
            raise RuntimeError("looked up " + name)

    class FromGetattr:
        def __getattr__(self, name):
            if name == "__aiter__":
                return lambda: self
            raise AttributeError(name)


MAKERS = (
    ("QZRequest", lambda payload: QZRequest("get", Url("qz://a.test/x"), payload=payload)),
    ("_QZResponse", lambda payload: _QZResponse("ok", payload=payload)),
)

# (payload class, the probe's outcome): "stream", "not a stream" (then the value
# conversion's TypeError), or the exception the lookup raised.
CASES = (
    (Lookup.Plain, "stream"),
    (Lookup.FromGetattr, "stream"),
    (Lookup.PropertyMissing, "not a stream"),
    (Lookup.UnsetSlot, "not a stream"),
    (Lookup.Hidden, "not a stream"),
    (Lookup.PropertyRaising, RuntimeError("property says no")),
    (Lookup.GuardedRaising, RuntimeError("looked up __aiter__")),
)


class StreamProbeTest(unittest.TestCase):
    def test_lookup_outcomes(self):
        for class_name, make in MAKERS:
            for payload_class, outcome in CASES:
                with self.subTest(cls=class_name, payload=payload_class.__name__):
                    payload = payload_class()
                    if outcome == "stream":
                        message = make(payload)
                        self.assertTrue(message.is_streaming)
                        self.assertIs(message._stream_source()[1], payload)
                    elif outcome == "not a stream":
                        with self.assertRaises(TypeError) as cm:
                            make(payload)
                        self.assertTrue(str(cm.exception).startswith("unsupported type for QZ serialization: "),
                                        str(cm.exception))
                    else:
                        with self.assertRaises(type(outcome)) as cm:
                            make(payload)
                        self.assertEqual(str(cm.exception), str(outcome))

    def test_plain_values_are_bodies(self):
        for class_name, make in MAKERS:
            for value in ({"k": [1]}, [1], (1,), "s", b"b", 5, 1.5, True):
                with self.subTest(cls=class_name, value=value):
                    self.assertFalse(make(value).is_streaming)


if __name__ == "__main__":
    unittest.main()
