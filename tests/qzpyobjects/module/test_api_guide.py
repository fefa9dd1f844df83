"""docs/api.md against the module on the path: every public name of the module, and every public
member of each of its classes, must be in the guide, so that the guide cannot fall behind the
module; its streamed-body example must run as written.

The guide is found from this file's place in the source tree. A copy of the tests elsewhere,
without the guide beside it, skips these tests rather than failing them."""
import os
import re
import unittest

import _qzobjects

GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "api.md")
# A class's own section: from its "### `Name`" heading to the next heading of that level or above.
SECTION = re.compile(r"^### `(\w+)`\n(.*?)(?=^##)", re.M | re.S)


def read_guide():
    if not os.path.exists(GUIDE):
        raise unittest.SkipTest("docs/api.md is not beside this copy of the tests")
    with open(GUIDE, encoding="utf-8") as f:
        return f.read() + "\n##"


def public_classes():
    return {name: getattr(_qzobjects, name) for name in _qzobjects.__all__
            if isinstance(getattr(_qzobjects, name), type)}


def public_members(cls):
    """A class's own members that Python code uses: all but dunders, so the one-underscore
    members the framework's transport calls (`_payload_now`, `_stream_source`) count too."""
    if cls.__base__ is not object:
        return []  # an exception class: its members are its base's
    return sorted(name for name in vars(cls) if not name.startswith("__"))


def mentions(text, name):
    """`name`, `name(...)`, `Class.name` in backticks."""
    return re.search(r"`(?:\w+\.)?" + re.escape(name) + r"[`(\s]", text) is not None


class GuideNamesTest(unittest.TestCase):
    def setUp(self):
        self.guide = read_guide()
        self.sections = dict(SECTION.findall(self.guide))

    def test_every_module_name_is_in_the_guide(self):
        missing = [name for name in _qzobjects.__all__ if not mentions(self.guide, name)]
        self.assertEqual(missing, [], "module names missing from docs/api.md")

    def test_every_class_has_a_section_naming_each_member(self):
        missing = []
        for name, cls in public_classes().items():
            section = self.sections.get(name)
            if section is None:
                missing.append("### `%s` (its section)" % name)
                continue
            missing += ["%s.%s" % (name, member) for member in public_members(cls)
                        if not mentions(section, member)]
        self.assertEqual(missing, [], "classes and members missing from docs/api.md")

    def test_every_section_names_a_class_of_the_module(self):
        stale = sorted(set(self.sections) - set(public_classes()))
        self.assertEqual(stale, [], "sections of docs/api.md for classes the module lacks")

    def test_the_check_sees_a_member_left_out(self):
        section = self.sections["_QZResponse"]
        self.assertTrue(mentions(section, "_payload_now"))
        self.assertFalse(mentions(section.replace("`_payload_now()`", "it"), "_payload_now"))
        self.assertFalse(mentions(section, "payload_now"))


class GuideExampleTest(unittest.TestCase):
    def test_the_streamed_body_example_runs(self):
        guide = read_guide()
        section = guide.split("\n### Sending a streamed body", 1)[1].split("\n### ", 1)[0]
        blocks = re.findall(r"```python\n(.*?)```", section, re.S)
        self.assertEqual(len(blocks), 1)
        scope = {"__name__": "api_guide_streaming"}
        exec(compile(blocks[0], "docs/api.md (streamed body)", "exec"), scope)
        head, offset, length = _qzobjects.QZRequest.try_deserialize_header(bytes(scope["sent"]))
        self.assertEqual(head.method, "post")
        self.assertEqual(scope["received"]._stream_source(), None)

        async def read(message):
            return await message.payload

        import asyncio
        self.assertEqual(asyncio.run(read(scope["received"])), {"rows": list(range(5000))})


if __name__ == "__main__":
    unittest.main()
