import threading
import unittest

import _qzobjects

# Every public name in the order the module adds them.
ALL_NAMES = [
    "QZDomain", "CompiledDomainPattern", "DomainMatcher", "DomainMatcherList", "DomainMatcherDict",
    "ZVISObject", "Url", "UrlParams", "CommandObject", "Cookies", "DictView",
    "_PayloadAwaitable", "ContainerInfo", "_ChunkAsyncIter", "PayloadIter",
    "STPContainer", "ITPContainer", "VFSDContainer", "FATManifestContainer", "DMPContainer",
    "TempDataObject", "QzClientView", "QzObjectView", "QZRequest", "_QZResponse",
    "_core_tables", "unpack_temp_data_header", "IncompleteQZFrameError", "DMP_CONTAINER_TYPE",
    "m1_fast_decrypt", "m1_fast_encrypt", "user_friendly_encode", "user_friendly_decode",
    "msgpack_decode", "msgpack_encode",
    "TypedValue", "num_array", "var_array", "typed_map", "u256",
    "FileObject",
]


def panic_type():
    """PanicException is not exported; catch one from a forced fault and return its type."""
    d = {}

    class Evil(str):
        def __str__(self):
            d["other"] = 1
            return "evil"

    d[Evil("k")] = 1
    try:
        _qzobjects.msgpack_encode(d)
    except BaseException as e:  # noqa: B902 - the fault type is what we want
        return type(e)
    raise AssertionError("no fault raised")


class ModuleTest(unittest.TestCase):
    def test_all_lists_present_names_in_order(self):
        present = [n for n in ALL_NAMES if hasattr(_qzobjects, n)]
        self.assertEqual(_qzobjects.__all__, present)
        for name in ("CommandObject", "DMP_CONTAINER_TYPE", "msgpack_decode", "msgpack_encode"):
            self.assertIn(name, _qzobjects.__all__)

    def test_dmp_container_type(self):
        self.assertIs(type(_qzobjects.DMP_CONTAINER_TYPE), int)
        self.assertEqual(_qzobjects.DMP_CONTAINER_TYPE, 5)

    def test_functions_are_bound_to_module(self):
        f = _qzobjects.msgpack_encode
        self.assertEqual(f.__module__, _qzobjects.__name__)
        self.assertIs(f.__self__, _qzobjects)
        self.assertEqual(_qzobjects.msgpack_decode.__text_signature__, "(data, raw_str=False)")
        self.assertEqual(_qzobjects.msgpack_encode.__text_signature__, "(obj)")

    def test_class_signature_and_module(self):
        self.assertEqual(_qzobjects.CommandObject.__text_signature__, "(value)")
        self.assertEqual(_qzobjects.CommandObject.__module__, "qzpyobjects.net.objects")

    def test_panic_exception_is_base_exception_only(self):
        t = panic_type()
        self.assertEqual(t.__name__, "PanicException")
        self.assertTrue(issubclass(t, BaseException))
        self.assertFalse(issubclass(t, Exception))
        self.assertIn(".", t.__module__ + "." + t.__name__)


class BinderMessagesTest(unittest.TestCase):
    CASES = [
        (lambda: _qzobjects.msgpack_decode(), TypeError,
         "msgpack_decode() missing 1 required positional argument: 'data'"),
        (lambda: _qzobjects.msgpack_encode(1, 2), TypeError,
         "msgpack_encode() takes 1 positional arguments but 2 were given"),
        (lambda: _qzobjects.msgpack_decode(b"\x90", True, 3), TypeError,
         "msgpack_decode() takes from 1 to 2 positional arguments but 3 were given"),
        (lambda: _qzobjects.msgpack_decode(data=b"\x90", data2=1), TypeError,
         "msgpack_decode() got an unexpected keyword argument 'data2'"),
        (lambda: _qzobjects.msgpack_decode(b"\x90", data=b"\x90"), TypeError,
         "msgpack_decode() got multiple values for argument 'data'"),
        (lambda: _qzobjects.CommandObject(), TypeError,
         "CommandObject.__new__() missing 1 required positional argument: 'value'"),
        (lambda: _qzobjects.CommandObject(1, value=2), TypeError,
         "CommandObject.__new__() got multiple values for argument 'value'"),
    ]

    def test_messages(self):
        for call, exc, message in self.CASES:
            with self.subTest(message=message):
                with self.assertRaises(exc) as cm:
                    call()
                self.assertEqual(str(cm.exception), message)

    def test_converter_failure_carries_argument_note(self):
        with self.assertRaises(TypeError) as cm:
            _qzobjects.msgpack_decode(b"\x90", raw_str=1)
        self.assertEqual(str(cm.exception), "'int' object is not an instance of 'bool'")
        self.assertEqual(cm.exception.__notes__, ["while processing 'raw_str'"])

    def test_none_mismatch_text(self):
        with self.assertRaises(TypeError) as cm:
            _qzobjects.msgpack_decode(None)
        self.assertEqual(str(cm.exception), "'None' is not an instance of 'bytes'")
        self.assertEqual(cm.exception.__notes__, ["while processing 'data'"])

    def test_sequence_converter_refuses_str_and_non_sequences(self):
        c = _qzobjects.CommandObject("x")
        with self.assertRaises(TypeError) as cm:
            c.is_("app")
        self.assertEqual(str(cm.exception), "Can't extract `str` to `Vec`")
        self.assertEqual(cm.exception.__notes__, ["while processing 'path'"])
        with self.assertRaises(TypeError) as cm:
            c.is_(5)
        self.assertEqual(str(cm.exception), "'int' object is not an instance of 'Sequence'")
        with self.assertRaises(TypeError) as cm:
            c.is_(["app", 3])
        self.assertEqual(str(cm.exception), "'int' object is not an instance of 'str'")


class ClassGlueTest(unittest.TestCase):
    def test_no_dict_no_weakref_no_subclass(self):
        import weakref
        c = _qzobjects.CommandObject(1)
        with self.assertRaises(AttributeError):
            c.x = 1
        with self.assertRaises(TypeError):
            weakref.ref(c)
        with self.assertRaises(TypeError):
            type("Sub", (_qzobjects.CommandObject,), {})

    def test_class_attributes_assignable(self):
        _qzobjects.CommandObject.extra_attr = 1
        del _qzobjects.CommandObject.extra_attr

    def test_read_only_property(self):
        c = _qzobjects.CommandObject(1)
        with self.assertRaises(AttributeError):
            c.value = 2

    def test_objects_used_from_threads(self):
        c = _qzobjects.CommandObject("qz:app:404")
        results = []
        threads = [threading.Thread(target=lambda: results.append(c.is_(["app"]))) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [True] * 8)


if __name__ == "__main__":
    unittest.main()
