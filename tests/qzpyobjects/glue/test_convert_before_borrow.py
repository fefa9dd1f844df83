"""A member converts its arguments before it takes its object, and holds the object only for
the native work. The caller's code that a conversion runs (a str Enum's __str__, a tzinfo's
utcoffset, __index__, __repr__, a sequence's items) may let other threads in, or read the
same object itself: neither meets a borrow, and the value stored is the converted one.

Each case runs the object's other members from inside the conversion: on another thread
while this one waits (a switch at exactly that point), and on this same thread."""
import enum
import sys
import threading
import time
import unittest
from datetime import datetime, timedelta, timezone, tzinfo

from _qzobjects import Cookies, QZRequest, TempDataObject, Url, ZVISObject, _QZResponse

STP_NEW = TempDataObject.STP("new").serialize()

# What the caller's code does while a conversion runs it; set by each case.
_during = [None]


def during_conversion():
    if _during[0]:
        _during[0]()


class Role(str, enum.Enum):
    ADMIN = "admin"

    def __str__(self):
        during_conversion()
        return self.value


class Zone(tzinfo):
    def utcoffset(self, dt):
        during_conversion()
        return timedelta(hours=2)

    def dst(self, dt):
        return None


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        during_conversion()
        return self.value


class Literal:
    """A URL parameter value carried by its repr."""

    def __repr__(self):
        during_conversion()
        return "[1, 2]"


class Items:
    """A sequence whose items are read one by one, running the caller's code first."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        if index == 0:
            during_conversion()
        return self.items[index]


AT = datetime(2026, 1, 2, 3, 4, 5, tzinfo=Zone())
# What the stored moment reads back as: the same instant, converted without the hook.
AT_READ = Cookies({"at": datetime(2026, 1, 2, 1, 4, 5, tzinfo=timezone.utc)})["at"]


def request():
    return QZRequest("get", Url("qz://h/p?x=1"), payload="body", cookies={"a": 1, "qz": {"origin": "o"}})


def response():
    return _QZResponse("ok", payload=[1], cookies={"a": 1})


# The members each kind of object is read through while a conversion runs.
READS = {
    "request": [lambda r: r.method, lambda r: r.route, lambda r: str(r.url), lambda r: r.cookies.to_dict(),
                lambda r: r.origin, lambda r: r.client.domain, lambda r: r.payloadSize, lambda r: r.serialize(),
                lambda r: r.serializeHeader()],
    "response": [lambda r: r.command_value, lambda r: r.cookies.to_dict(), lambda r: r.serialize()],
    "cookies": [lambda c: c.get("a"), lambda c: c.keys(), lambda c: c.to_dict(), lambda c: "a" in c,
                lambda c: c.wire_bytes(), lambda c: Cookies(c).to_dict(), lambda c: c.view().get("a"),
                lambda c: c == {"a": 1}, lambda c: repr(c)],
    "url": [lambda u: u.toString(), lambda u: u.path, lambda u: u.params.items(), lambda u: u.params["x"],
            lambda u: "x" in u.params, lambda u: Url(u).toString(), lambda u: str(QZRequest("get", u).url)],
    "tdo": [lambda t: t.is_empty, lambda t: t.container_type_code, lambda t: t.serialize(),
            lambda t: QZRequest("get", Url(), payload=t).payloadSize],
    "zvis": [lambda z: z.zvisid, lambda z: z.toBytes()],
}


def expect(got, wanted):
    if got != wanted:
        raise AssertionError(f"{got!r} != {wanted!r}")


def set_params(u, params):
    u.params = params


def set_cookies(message, cookies):
    message.cookies = cookies


def set_item(u, value):
    u.params["x"] = value


def set_zvisid(z, value):
    z.zvisid = value


def set_remote_addr(r, addr):
    r.client.remote_addr = addr


# (member, kind, make, change, what the object holds afterwards)
CHANGES = [
    ("QZRequest.setCookies", "request", request, lambda r: r.setCookies({"role": Role.ADMIN}),
     lambda r: r.cookies.to_dict() == {"role": "admin"}),
    ("QZRequest.cookies", "request", request, lambda r: set_cookies(r, {"at": AT}),
     lambda r: r.cookies.to_dict() == {"at": AT_READ}),
    ("QzClientView.remote_addr", "request", request, lambda r: set_remote_addr(r, ("1.2.3.4", Index(5))),
     lambda r: (r.client.ip, r.client.port) == ("1.2.3.4", 5)),
    ("_QZResponse.cookies", "response", response, lambda r: set_cookies(r, {"role": Role.ADMIN}),
     lambda r: r.cookies.to_dict() == {"role": "admin"}),
    ("Cookies.set", "cookies", lambda: Cookies({"a": 1}), lambda c: c.set("role", Role.ADMIN),
     lambda c: c.to_dict() == {"a": 1, "role": "admin"}),
    ("Cookies.splice_set", "cookies", lambda: Cookies({"a": 1}), lambda c: c.splice_set("at", AT),
     lambda c: c.to_dict() == {"a": 1, "at": AT_READ}),
    ("Cookies.set_path value", "cookies", lambda: Cookies({"a": 1}), lambda c: c.set_path(["qz", "at"], AT),
     lambda c: c.to_dict() == {"a": 1, "qz": {"at": AT_READ}}),
    ("Cookies.set_path path", "cookies", lambda: Cookies({"a": 1}), lambda c: c.set_path(Items(["qz", "r"]), 7),
     lambda c: c.to_dict() == {"a": 1, "qz": {"r": 7}}),
    ("Url.params", "url", lambda: Url("qz://h/p?x=1"), lambda u: set_params(u, {"k": Literal(), "r": Role.ADMIN}),
     lambda u: u.toString() == "qz://h/p?k=[1, 2]&r=admin"),
    ("UrlParams item", "url", lambda: Url("qz://h/p?x=1"), lambda u: set_item(u, Literal()),
     lambda u: u.params.items() == [("x", [1, 2])]),
    ("TempDataObject.setContainer", "tdo", lambda: TempDataObject(bytes.fromhex("00020000c0")),
     lambda t: t.setContainer(Items(STP_NEW)), lambda t: t.serialize() == STP_NEW and t.payload == "new"),
    ("ZVISObject.objectId", "zvis", lambda: ZVISObject(2500), lambda z: expect(z.objectId(Index(8)), 500),
     lambda z: z.zvisid == 2500),
    ("ZVISObject.zvisid", "zvis", lambda: ZVISObject(2500), lambda z: set_zvisid(z, Index(2600)),
     lambda z: z.zvisid == 2600),
]


def outcome(call):
    try:
        return ("ok", call())
    except BaseException as error:  # noqa: BLE001 - a PanicException is the fault too
        return (type(error).__name__, str(error))


def on_another_thread(call):
    """call() run to its end on a new thread; joining it lets this one's lock go."""
    box = []
    thread = threading.Thread(target=lambda: box.append(outcome(call)))
    thread.start()
    thread.join()
    return box[0]


def on_this_thread(call):
    return outcome(call)


class ReadsDuringConversion(unittest.TestCase):
    def run_case(self, where, make, change, reads, *args):
        obj = make()
        before = [outcome(lambda: read(obj)) for read in reads]
        seen = []
        _during[0] = lambda: seen.extend(where(lambda: read(obj)) for read in reads)
        try:
            result = outcome(lambda: change(obj, *args))
        finally:
            _during[0] = None
        return obj, before, seen, result

    def test_reads_see_the_object_as_it_was_and_the_converted_value_is_stored(self):
        for where in (on_another_thread, on_this_thread):
            for member, kind, make, change, holds in CHANGES:
                with self.subTest(member=member, where=where.__name__):
                    obj, before, seen, result = self.run_case(where, make, change, READS[kind])
                    self.assertEqual(result[0], "ok", result)
                    # Each conversion runs the hook at least once; every run read the same.
                    self.assertGreaterEqual(len(seen), len(before))
                    for i, got in enumerate(seen):
                        self.assertEqual(got, before[i % len(before)])
                    self.assertTrue(holds(obj))


def set_path_attr(u, path):
    u.path = path


class EditsDuringConversion(unittest.TestCase):
    """Members that read with arguments convert them first too, and the caller's code may
    change the same object: each edit stays, and what is read or stored comes after it."""

    def test_table(self):
        cases = [
            ("QZRequest.serialize", request, lambda r: r.serialize(Index(0)), lambda r: r.setRoute("x"),
             lambda r, result: r.route == "x" and result == r.serialize()),
            ("QZRequest.serializeHeader", request, lambda r: r.serializeHeader(version=Index(0)),
             lambda r: r.setCookies({"b": 2}), lambda r, result: result == r.serializeHeader()),
            ("Url.build", lambda: Url("qz://h/p"), lambda u: u.build(Items(["path"])),
             lambda u: set_path_attr(u, "/q"), lambda u, result: result == "/q"),
            ("Cookies.set", lambda: Cookies({"a": 1}), lambda c: c.set("k", Role.ADMIN),
             lambda c: c.set("b", 2), lambda c, result: c.to_dict() == {"a": 1, "b": 2, "k": "admin"}),
            ("QZRequest.setCookies", request, lambda r: r.setCookies({"k": Role.ADMIN}),
             lambda r: r.setMethod("put"),
             lambda r, result: (r.method, r.cookies.to_dict()) == ("put", {"k": "admin"})),
            ("Url.params", lambda: Url("qz://h/p?x=1"), lambda u: set_params(u, {"k": Literal()}),
             lambda u: set_path_attr(u, "/q"), lambda u, result: u.toString() == "qz://h/q?k=[1, 2]"),
            ("TempDataObject.setContainer", lambda: TempDataObject(bytes.fromhex("00020000c0")),
             lambda t: t.setContainer(Items(STP_NEW)), lambda t: t.setContainer(b"\x00\x02\x00\x00\x01"),
             lambda t, result: t.payload == "new"),
        ]
        for where in (on_another_thread, on_this_thread):
            for member, make, call, edit, check in cases:
                with self.subTest(member=member, where=where.__name__):
                    obj = make()
                    edits = []
                    _during[0] = lambda: edits.append(where(lambda: edit(obj)))
                    try:
                        result = call(obj)
                    finally:
                        _during[0] = None
                    self.assertTrue(edits)
                    self.assertEqual(edits, [("ok", None)] * len(edits))
                    self.assertTrue(check(obj, result))


class NothingHeldWhileTheirCodeRuns(unittest.TestCase):
    """The caller's code that a reading member runs (the other side's __eq__ in a comparison)
    holds nothing: it may change the same object, whose change then stays."""

    def test_table(self):
        def inside_equality(c, action):
            class Other:
                def __eq__(self, other):
                    action()
                    return True
            return c == Other()

        cases = [
            (lambda c: c.set("k", Role.ADMIN), {"a": 1, "k": "admin"}),
            (lambda c: c.set_path(Items(["k"]), 1), {"a": 1, "k": 1}),
        ]
        for change, after in cases:
            c = Cookies({"a": 1})
            with self.subTest(after=after):
                seen = []
                self.assertIs(inside_equality(c, lambda: seen.append(outcome(lambda: change(c)))), True)
                self.assertEqual(seen, [("ok", None)])
                self.assertEqual(c.to_dict(), after)


class ReadersUnderLoad(unittest.TestCase):
    """The fault as it was met: threads reading a message while another sets its cookies
    with a str Enum; switches forced as often as the interpreter allows."""

    def test_no_read_fails(self):
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-6)
        _during[0] = lambda: time.sleep(0)
        r, c, u = request(), Cookies({"a": 1}), Url("qz://h/p?x=1")
        stop, failures, reads = threading.Event(), [], [0]

        def read():
            while not stop.is_set():
                for call in (lambda: r.method, lambda: r.cookies.get("role"), lambda: c.get("a"),
                             lambda: u.toString()):
                    got = outcome(call)
                    reads[0] += 1
                    if got[0] != "ok" and len(failures) < 3:
                        failures.append(got)

        readers = [threading.Thread(target=read) for _ in range(2)]
        try:
            for thread in readers:
                thread.start()
            for i in range(300):
                r.setCookies({"role": Role.ADMIN, "i": i})
                c.set("role", Role.ADMIN)
                u.params = {"x": Literal()}
        finally:
            stop.set()
            for thread in readers:
                thread.join()
            _during[0] = None
            sys.setswitchinterval(interval)
        self.assertEqual(failures, [])
        self.assertGreater(reads[0], 0)
        self.assertEqual(r.cookies.to_dict(), {"role": "admin", "i": 299})
        self.assertEqual(u.params.items(), [("x", [1, 2])])


if __name__ == "__main__":
    unittest.main()
