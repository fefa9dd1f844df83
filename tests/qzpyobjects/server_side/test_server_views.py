"""QzClientView and QzObjectView: live reads of the request's cookies, the two client setters
and their refusals, and the views' hold on their request."""
import gc
import unittest

from _qzobjects import QZRequest, QzClientView, QzObjectView, Url


def req(cookies=None):
    return QZRequest("get", Url("qz://h/p"), cookies=cookies)


class ShapeTest(unittest.TestCase):
    def test_classes(self):
        for cls in (QzClientView, QzObjectView):
            with self.subTest(cls.__name__):
                self.assertEqual(cls.__module__, "qzpyobjects.net.objects")
                with self.assertRaises(TypeError):
                    cls()
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})
                self.assertTrue(cls.__doc__)
                self.assertIsNone(cls.__text_signature__)

    def test_a_view_keeps_its_request_alive(self):
        r = req({"client": {"domain": "a.core"}})
        view = r.client
        del r
        gc.collect()
        self.assertEqual(view.domain, "a.core")


class ClientViewTest(unittest.TestCase):
    def test_request_without_cookies(self):
        c = req().client
        self.assertIsNone(c.domain)
        self.assertEqual(c.type, "net")
        with self.assertRaises(KeyError) as cm:
            c.type_int
        self.assertEqual(cm.exception.args, ("'client-type'",))
        self.assertEqual(c.remote_addr, ())
        for name in ("ip", "port"):
            with self.assertRaises(IndexError) as cm:
                getattr(c, name)
            self.assertEqual(str(cm.exception), "tuple index out of range")

    def test_client_types(self):
        cases = [(0, 0, "qz"), (1, 1, "net"), (2, 2, "server"), (4, 4, "client"), (5, 5, "local"),
                 (3, 3, KeyError), (6, 6, KeyError), (-1, -1, KeyError), ("2", KeyError, "net"),
                 (None, KeyError, "net"), (2 ** 64 - 1, 2 ** 64 - 1, KeyError)]
        for stored, code, name in cases:
            with self.subTest(stored=stored):
                c = req({"client": {"client-type": stored}}).client
                if code is KeyError:
                    with self.assertRaises(KeyError):
                        c.type_int
                else:
                    self.assertEqual(c.type_int, code)
                if name is KeyError:
                    with self.assertRaises(KeyError) as cm:
                        c.type
                    self.assertEqual(cm.exception.args, ("unknown client-type",))
                else:
                    self.assertEqual(c.type, name)

    def test_domain_then_assembly_server(self):
        r = req()
        c = r.client
        c.domain = "a.core"
        self.assertEqual(r.cookies.to_dict(), {"client": {"domain": "a.core"}})
        r.assembly_server()
        self.assertEqual(c.type_int, 0)
        self.assertEqual(c.type, "qz")

    def test_remote_addr(self):
        r = req({"keep": 1})
        c = r.client
        c.remote_addr = ("127.0.0.1", 5)
        self.assertEqual((c.remote_addr, c.ip, c.port), (("127.0.0.1", 5), "127.0.0.1", 5))
        self.assertEqual(r.cookies["client"]["remote_addr"], ["127.0.0.1", 5])
        self.assertEqual(r.cookies["keep"], 1)
        c.remote_addr = None
        self.assertEqual(c.remote_addr, ())
        with self.assertRaises(IndexError):
            c.ip

        class Pair(tuple):
            pass

        c.remote_addr = Pair(("::1", 2 ** 63 - 1))
        self.assertEqual(c.remote_addr, ("::1", 2 ** 63 - 1))

    def test_readers_strict_and_item_by_item(self):
        cases = [
            (["1.2.3.4", 5], ("1.2.3.4", 5), "1.2.3.4", 5),
            (["1.2.3.4", 5, 6], (), "1.2.3.4", 5),
            (["1.2.3.4"], (), "1.2.3.4", IndexError),
            ([7, 5], (), IndexError, 5),
            ("1.2.3.4:5", (), IndexError, IndexError),
            (["1.2.3.4", 2 ** 64 - 1], ("1.2.3.4", 2 ** 64 - 1), "1.2.3.4", 2 ** 64 - 1),
        ]
        for stored, addr, ip, port in cases:
            with self.subTest(stored=stored):
                c = req({"client": {"remote_addr": stored}}).client
                self.assertEqual(c.remote_addr, addr)
                for name, want in (("ip", ip), ("port", port)):
                    if want is IndexError:
                        with self.assertRaises(IndexError):
                            getattr(c, name)
                    else:
                        self.assertEqual(getattr(c, name), want)

    def test_refused_sets_change_nothing(self):
        r = req({"client": {"domain": "x", "remote_addr": ["1.1.1.1", 1]}, "z": 0})
        c = r.client
        before = r.serialize()
        cases = [
            ("domain", 5, TypeError, "'int' object is not an instance of 'str'", "domain"),
            ("domain", None, TypeError, "'None' is not an instance of 'str'", "domain"),
            ("remote_addr", ["1.1.1.1", 2], TypeError, "'list' object is not an instance of 'tuple'", "addr"),
            ("remote_addr", ("1.1.1.1", 2, 3), ValueError,
             "expected tuple of length 2, but got tuple of length 3", "addr"),
            ("remote_addr", (), ValueError, "expected tuple of length 2, but got tuple of length 0", "addr"),
            ("remote_addr", (1, 2), TypeError, "'int' object is not an instance of 'str'", "addr"),
            ("remote_addr", ("1.1.1.1", "2"), TypeError, None, "addr"),
            ("remote_addr", ("1.1.1.1", 2 ** 63), OverflowError, None, "addr"),
        ]
        for name, value, kind, message, note in cases:
            with self.subTest(name=name, value=value):
                with self.assertRaises(kind) as cm:
                    setattr(c, name, value)
                if message:
                    self.assertEqual(str(cm.exception), message)
                self.assertEqual(cm.exception.__notes__, ["while processing '%s'" % note])
                self.assertEqual(r.serialize(), before)
        for name in ("domain", "remote_addr"):
            with self.assertRaises(AttributeError) as cm:
                delattr(c, name)
            self.assertEqual(str(cm.exception), "property has no deleter")
        for name in ("type", "type_int", "ip", "port"):
            with self.assertRaises(AttributeError):
                setattr(c, name, 1)
        self.assertEqual(r.serialize(), before)

    def test_a_plain_map_is_rewritten_as_fdmap_on_edit(self):
        # Cookies parsed from the wire in the plain MessagePack map form: {"a": 1}.
        url = b"qz://h/p"
        frame = bytes([0x2A, 0x40, len(url)]) + url + bytes([4]) + bytes.fromhex("81a16101")
        r = QZRequest.deserialize(frame)
        self.assertEqual(r.cookies.to_dict(), {"a": 1})
        r.client.domain = "d"
        self.assertEqual(r.cookies.to_dict(), {"a": 1, "client": {"domain": "d"}})
        self.assertEqual(QZRequest.deserialize(r.serialize()).cookies.to_dict(), r.cookies.to_dict())

    def test_views_see_later_cookies(self):
        r = req()
        c, o = r.client, r.object
        taken = r.cookies
        r.cookies = {"client": {"domain": "b.core"}, "qz": {"zvis": {"name": "n"}}}
        self.assertEqual((c.domain, o.name), ("b.core", "n"))
        c.domain = "c.core"
        self.assertEqual(r.client.domain, "c.core")
        self.assertEqual(len(taken), 0)


class ObjectViewTest(unittest.TestCase):
    def test_defaults(self):
        o = req().object
        self.assertEqual((o.name, o.owner, o.zvisid, o.nickname, o.typeInt, o.type, o.sessionId, o.description,
                          o.viewingType, o.officiallyConfirmed), ("", None, 0, "", 0, "vok", 0, "", 0, False))

    def test_fields(self):
        zvis = {"name": "obj", "owner": 7, "zvisid": 2 ** 64 - 1, "nickname": "nick", "object_type": 1,
                "session_id": -5, "description": "d", "viewing_type": 3, "of_conf": True}
        o = req({"qz": {"zvis": zvis}}).object
        self.assertEqual((o.name, o.owner, o.zvisid, o.nickname, o.typeInt, o.type, o.sessionId, o.description,
                          o.viewingType, o.officiallyConfirmed),
                         ("obj", 7, 2 ** 64 - 1, "nick", 1, "vok", -5, "d", 3, True))

    def test_other_kinds_read_as_defaults(self):
        zvis = {"name": 5, "owner": "7", "zvisid": "1", "object_type": "x", "of_conf": 1}
        o = req({"qz": {"zvis": zvis}}).object
        self.assertEqual((o.name, o.owner, o.zvisid, o.typeInt, o.type, o.officiallyConfirmed),
                         ("", None, 0, 0, "vok", False))
        self.assertIsInstance(req({"qz": {"zvis": {"object_type": 0}}}).object.type, str)
        self.assertEqual(req({"qz": {"zvis": {"zvisid": -5}}}).object.zvisid, -5)
        self.assertEqual(req({"qz": "no map"}).object.name, "")


if __name__ == "__main__":
    unittest.main()
