"""The payload iteration classes as the module registers them. Their instances come from the
message classes; how they read bodies is tested against core bodies in
payload/*_test.cpp (the test_payload_classes binary)."""
import unittest

import _qzobjects

CLASSES = ("_PayloadAwaitable", "ContainerInfo", "_ChunkAsyncIter", "PayloadIter")


class PayloadClassesTest(unittest.TestCase):
    def test_registered_together_in_order(self):
        names = _qzobjects.__all__
        at = names.index("_PayloadAwaitable")
        self.assertEqual(tuple(names[at:at + 4]), CLASSES)

    def test_created_only_by_the_module(self):
        for name in CLASSES:
            cls = getattr(_qzobjects, name)
            with self.subTest(name):
                self.assertEqual(cls.__module__, "qzpyobjects.net.objects")
                self.assertEqual(cls.__name__, name)
                with self.assertRaises(TypeError) as caught:
                    cls()
                self.assertEqual(str(caught.exception),
                                 "cannot create 'qzpyobjects.net.objects.%s' instances" % name)
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})
                # Prose docstrings: these classes have no constructor to show a signature of.
                self.assertTrue(cls.__doc__)
                self.assertIsNone(cls.__text_signature__)

    def test_members(self):
        it = _qzobjects.PayloadIter
        for name in ("raw", "tdo", "payload"):
            with self.subTest(name):
                self.assertEqual(getattr(it, name).__text_signature__, "($self, chunk_size=...)")
        self.assertTrue(it.header.__doc__)
        info = _qzobjects.ContainerInfo
        for name in ("kind", "version", "type_code", "compression", "payload_offset"):
            with self.subTest(name):
                self.assertTrue(getattr(info, name).__doc__)
        self.assertTrue(hasattr(_qzobjects._ChunkAsyncIter, "__anext__"))
        self.assertTrue(hasattr(_qzobjects._ChunkAsyncIter, "__aiter__"))
        for name in ("__await__", "__iter__", "__next__"):
            self.assertTrue(hasattr(_qzobjects._PayloadAwaitable, name), name)


if __name__ == "__main__":
    unittest.main()
