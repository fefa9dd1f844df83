"""The build backend behind `pip install .` and `pip wheel .` (PEP 517), standard library only,
so that building needs nothing from a package index.

The wheel holds the one extension `_qzobjects.abi3.so`, built with the options of the `wheel`
preset in CMakePresets.json (the release build's, without debug information, stripped), and is
tagged `cp312-abi3-<platform>`: the same file installs into every CPython from 3.12 on. The
build runs in a temporary folder removed afterwards, so `pip install .` leaves nothing in the
checkout; the config setting `build-dir=DIR` (`pip wheel -C build-dir=build-wheel .`, relative
to the checkout) keeps the CMake build there instead, to be reused by the next build.
`QZ_JOBS`, as for scripts/build.sh, sets how many compile jobs run at once (unset: Ninja's own
default, a job per processor and two more). The source archive holds the tracked files and builds
the same wheel. Editable installs are not offered.
"""
import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODULE = "_qzobjects.abi3.so"
PYTHON_TAG = "cp312-abi3"
OLDEST_PYTHON = (3, 12)
PRESET = "wheel"
# Fixed time stamp of archive members, so that the same tree gives the same bytes.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _stop(message):
    raise SystemExit("qzobjects: " + message)


def _require_python():
    if sys.version_info[:2] < OLDEST_PYTHON:
        _stop("needs CPython %d.%d or later; this is %s (%s)"
              % (OLDEST_PYTHON + (sys.version.split()[0], sys.executable)))


# -- metadata --------------------------------------------------------------------------------

def _project():
    import tomllib  # 3.11 and later; the version check has run by now

    with open(os.path.join(ROOT, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def _readme():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        return f.read()


def _summary(readme):
    """The first sentence of the README's first paragraph, up to its colon, as plain text."""
    paragraph = readme.split("\n\n")[1] if readme.startswith("# ") else readme.split("\n\n")[0]
    sentence = re.split(r":\s|\.\s", " ".join(paragraph.split()), maxsplit=1)[0]
    return sentence.replace("`", "").strip()


def _names():
    project = _project()
    name = re.sub(r"[-_.]+", "_", project["name"]).lower()
    return project, name, "%s-%s" % (name, project["version"])


def _metadata():
    project, _, _ = _names()
    readme = _readme()
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + project["version"],
             "Summary: " + _summary(readme), "Requires-Python: " + project["requires-python"]]
    # The project states no licence, so there is no License field.
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + readme


def _platform_tag():
    return re.sub(r"[-.]", "_", sysconfig.get_platform())


def _wheel_file():
    return ("Wheel-Version: 1.0\nGenerator: qz_wheel\nRoot-Is-Purelib: false\nTag: %s-%s\n"
            % (PYTHON_TAG, _platform_tag()))


# -- what the build needs ------------------------------------------------------------------

def _compiler():
    return (os.environ.get("CXX") or "g++").split()[0]


def _present(kind, name, minimum):
    if kind == "program":
        return shutil.which(_compiler() if name == "g++" else name) is not None
    if kind == "pkg-config":
        if shutil.which("pkg-config") is None:
            return True  # pkg-config itself is reported missing
        check = ["--atleast-version=" + minimum] if minimum else ["--exists"]
        return subprocess.run(["pkg-config"] + check + [name]).returncode == 0
    if kind == "library":
        if shutil.which(_compiler()) is None:
            return True  # the compiler itself is reported missing
        found = subprocess.run([_compiler(), "-print-file-name=lib%s.so" % name],
                               capture_output=True, text=True).stdout.strip()
        return os.path.isabs(found) and os.path.exists(found)
    raise ValueError("unknown probe %r in scripts/debian-packages.txt" % kind)


def _check_requirements():
    """Stops with every missing program or library and the Debian package that provides it."""
    missing = []
    with open(os.path.join(ROOT, "scripts", "debian-packages.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) < 3:
                continue
            package, kind, name = fields[:3]
            minimum = fields[3] if len(fields) > 3 else None
            if not _present(kind, name, minimum):
                what = _compiler() if name == "g++" else name + (" " + minimum if minimum else "")
                missing.append("%s (Debian package %s)" % (what, package))
    headers = sysconfig.get_paths()["include"]
    if not os.path.exists(os.path.join(headers, "Python.h")):
        missing.append("Python.h of %s in %s (the interpreter's development headers)"
                       % (sys.executable, headers))
    if missing:
        _stop("cannot build, missing: %s. scripts/setup.sh installs every Debian package the "
              "project needs." % "; ".join(missing))


# -- building ------------------------------------------------------------------------------

def _run(command):
    print("+ " + " ".join(command), flush=True)
    if subprocess.run(command, cwd=ROOT).returncode != 0:
        _stop("the build failed at: " + " ".join(command))


def _kept_build_dir(config_settings):
    """The folder named by the build-dir config setting; a CMake cache it holds for another copy
    of the tree is dropped (other files there, such as pip's output folder, stay)."""
    kept = (config_settings or {}).get("build-dir")
    if not kept:
        return None
    kept = os.path.join(ROOT, kept)
    cache = os.path.join(kept, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache, encoding="utf-8", errors="replace") as f:
            home = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", f.read(), re.M)
        if not home or os.path.realpath(home.group(1)) != os.path.realpath(ROOT):
            os.remove(cache)
            shutil.rmtree(os.path.join(kept, "CMakeFiles"), ignore_errors=True)
    return kept


def _jobs():
    """`--parallel N` from QZ_JOBS, as scripts/build.sh reads it; unset or empty, nothing."""
    jobs = os.environ.get("QZ_JOBS", "")
    if not jobs:
        return []
    if not re.fullmatch(r"[0-9]+", jobs) or int(jobs) < 1:
        _stop("QZ_JOBS must be a positive number of compile jobs, not %r" % jobs)
    return ["--parallel", str(int(jobs))]


def _build_module(build_dir):
    jobs = _jobs()
    _run(["cmake", "-S", ROOT, "-B", build_dir, "--preset", PRESET,
          "-DQZ_PYTHON_EXECUTABLE=" + sys.executable])
    _run(["cmake", "--build", build_dir, "--target", "_qzobjects"] + jobs)
    return os.path.join(build_dir, "python", MODULE)


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def _write_wheel(wheel_directory, module_path):
    _, name, base = _names()
    dist_info = base + ".dist-info"
    with open(module_path, "rb") as f:
        members = [(MODULE, f.read(), 0o755)]
    members += [(dist_info + "/METADATA", _metadata().encode(), 0o644),
                (dist_info + "/WHEEL", _wheel_file().encode(), 0o644)]
    record = "".join(_record_line(path, data) + "\n" for path, data, _ in members)
    members.append((dist_info + "/RECORD", (record + dist_info + "/RECORD,,\n").encode(), 0o644))
    filename = "%s-%s-%s.whl" % (base, PYTHON_TAG, _platform_tag())
    with zipfile.ZipFile(os.path.join(wheel_directory, filename), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data, mode in members:
            info = zipfile.ZipInfo(path, ZIP_TIME)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return filename


# -- the source archive ----------------------------------------------------------------------

def _tracked_files():
    """The files git tracks, or, outside a git checkout, every file but build output."""
    top = subprocess.run(["git", "-C", ROOT, "rev-parse", "--show-toplevel"],
                         capture_output=True, text=True) if shutil.which("git") else None
    if top and top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(ROOT):
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], capture_output=True, check=True)
        paths = [p for p in listed.stdout.decode().split("\0") if p]
        return sorted(p for p in paths if os.path.lexists(os.path.join(ROOT, p)))
    paths = []
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = sorted(d for d in dirs
                         if not (folder == ROOT and (d == "build" or d.startswith("build-")))
                         and d not in (".git", "__pycache__"))
        paths += [os.path.relpath(os.path.join(folder, f), ROOT) for f in files
                  if not f.endswith(".pyc") and not (folder == ROOT and f == "PKG-INFO")]
    return sorted(paths)


def _add_to_tar(archive, name, data):
    info = tarfile.TarInfo(name)
    info.size, info.mode, info.mtime = len(data), 0o644, 0
    archive.addfile(info, io.BytesIO(data))


# -- the hooks -----------------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    _require_python()
    return []


def get_requires_for_build_sdist(config_settings=None):
    _require_python()
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    _require_python()
    dist_info = _names()[2] + ".dist-info"
    os.makedirs(os.path.join(metadata_directory, dist_info), exist_ok=True)
    for name, text in (("METADATA", _metadata()), ("WHEEL", _wheel_file())):
        with open(os.path.join(metadata_directory, dist_info, name), "w", encoding="utf-8") as f:
            f.write(text)
    return dist_info


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    _require_python()
    _check_requirements()
    kept = _kept_build_dir(config_settings)
    if kept:
        return _write_wheel(wheel_directory, _build_module(kept))
    with tempfile.TemporaryDirectory(prefix="qzobjects-build-") as build_dir:
        return _write_wheel(wheel_directory, _build_module(build_dir))


def build_sdist(sdist_directory, config_settings=None):
    _require_python()
    base = _names()[2]
    filename = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, filename), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for path in _tracked_files():
            info = archive.gettarinfo(os.path.join(ROOT, path), arcname=base + "/" + path)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            info.mtime = 0
            if info.isfile():
                with open(os.path.join(ROOT, path), "rb") as f:
                    archive.addfile(info, f)
            else:
                archive.addfile(info)
        _add_to_tar(archive, base + "/PKG-INFO", _metadata().encode())
    return filename
