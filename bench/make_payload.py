#!/usr/bin/env python3
"""Deterministic installation payloads for bench/install.

  make_payload.py standard DIR [MiB]   ~2,000 files of mixed text, structured and random data (200)
  make_payload.py small DIR            20,000 files of 1-8 KiB
  make_payload.py huge DIR [MiB]       one file of mixed blocks (1024)
  make_payload.py real DIR             ~200 MiB in ~3,500 files of a product's kinds, copied from
                                       Debian packages (list on stdout, totals on stderr)
  make_payload.py real-packages        the packages `real` takes its files from

The same arguments always give the same bytes (`real`: with the same package versions, which it
checks against the ones it was measured with and names when they differ). Text is drawn from a fixed vocabulary (compresses
like prose and source), structured data is CSV and JSON-like records with numbers (compresses like
logs and tables), random data does not compress (like media or already compressed files).
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys

WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at which "
         "but have an they you were her she there been one all we their has would when if so no will "
         "install folder file version registry window value system shared library update service "
         "config manager driver resource string buffer stream record header section chunk offset "
         "static const return void int char struct class namespace include define public private "
         "template typename size_t uint32_t std vector string map error result status handle").split()


def text_pool(rng, lines=40000):
    pool = []
    for _ in range(lines):
        n = rng.randint(3, 14)
        indent = "    " * rng.randint(0, 3)
        pool.append(indent + " ".join(rng.choice(WORDS) for _ in range(n)) + rng.choice([".", ";", " {", ",", ""]))
    return pool


def text_bytes(rng, pool, size):
    out = []
    total = 0
    while total < size:
        lines = rng.choices(pool, k=64)
        block = "\n".join(lines) + "\n"
        out.append(block)
        total += len(block)
    return "".join(out).encode()[:size]


def structured_bytes(rng, size):
    out = []
    total = 0
    row = rng.randint(0, 10**6)
    while total < size:
        row += rng.randint(1, 9)
        if rng.random() < 0.5:
            line = "%d,%s,%d.%02d,%s,%08x\n" % (row, rng.choice(WORDS), rng.randint(0, 99999), rng.randint(0, 99),
                                                rng.choice(("ok", "warn", "fail", "skip")), rng.getrandbits(32))
        else:
            line = '{"id": %d, "name": "%s_%d", "size": %d, "flags": [%d, %d], "ok": %s}\n' % (
                row, rng.choice(WORDS), rng.randint(0, 999), rng.randint(0, 1 << 24), rng.randint(0, 255),
                rng.randint(0, 255), rng.choice(("true", "false")))
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def random_bytes(rng, size):
    return rng.randbytes(size)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mixed(rng, pool, kind, size):
    if kind == 0:
        return text_bytes(rng, pool, size)
    if kind == 1:
        return structured_bytes(rng, size)
    return random_bytes(rng, size)


def standard(folder, mib):
    rng = random.Random(20261210)
    pool = text_pool(rng)
    count = 2000
    # Sizes spread over three orders of magnitude, scaled to the total.
    weights = [rng.lognormvariate(0, 1.4) for _ in range(count)]
    scale = mib * 1024 * 1024 / sum(weights)
    for i, w in enumerate(weights):
        size = max(1, int(w * scale))
        # By bytes roughly 45 % text, 30 % structured, 25 % random.
        kind = rng.choices((0, 1, 2), weights=(45, 30, 25))[0]
        path = os.path.join(folder, "d%02d" % (i % 23), "s%d" % (i % 7), "f%04d.%s" % (i, ("txt", "csv", "bin")[kind]))
        write(path, mixed(rng, pool, kind, size))


def small(folder):
    rng = random.Random(8)
    pool = text_pool(rng, 5000)
    for i in range(20000):
        kind = rng.choices((0, 1, 2), weights=(45, 30, 25))[0]
        size = rng.randint(1024, 8192)
        path = os.path.join(folder, "d%03d" % (i % 100), "f%05d.%s" % (i, ("txt", "csv", "bin")[kind]))
        write(path, mixed(rng, pool, kind, size))


def huge(folder, mib):
    rng = random.Random(1024)
    pool = text_pool(rng, 5000)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "huge.bin"), "wb") as f:
        for _ in range(mib):
            kind = rng.choices((0, 1, 2), weights=(45, 30, 25))[0]
            f.write(mixed(rng, pool, kind, 1024 * 1024))


# The real payload: what a Windows product ships, taken from files of Debian packages. Package,
# version measured with, then what to take: (package, folder in the package, folder in the payload,
# ending of the names, byte budget or None for all, the strip tool for PE images). A budget takes
# files spread evenly over the sorted list, none over 8 MiB, counted before stripping. Debian's Wine
# and MinGW DLLs carry their DWARF debugging sections (about 60 % of their bytes), which products
# do not ship: the payload has them stripped (--strip-debug, with a fixed SOURCE_DATE_EPOCH so that
# the PE time stamp is the same every time).
REAL_PACKAGES = {
    "libwine:i386": "8.0~repack-4",
    "libwine:amd64": "8.0~repack-4",
    "gcc-mingw-w64-i686-posix-runtime": "12.2.0-14+deb12u1+25.2+b1",
    "valgrind": "1:3.19.0-1",
    "libxslt1-dev": "1.1.35-1+deb12u3",
    "git": "1:2.39.5-0+deb12u3",
    "bzip2-doc": "1.0.8-5",
    "libtasn1-doc": "4.19.0-2+deb12u1",
    "adwaita-icon-theme": "43-1",
    "python3-pip-whl": "23.0.1+dfsg-1",
    "python3-setuptools-whl": "66.1.1-1+deb12u2",
    "binutils-mingw-w64-i686": "2.40-2+10.4",
    "binutils-mingw-w64-x86-64": "2.40-2+10.4",
}
STRIP32, STRIP64 = "i686-w64-mingw32-strip", "x86_64-w64-mingw32-strip"
MIB = 1024 * 1024
REAL_PARTS = [
    # Executables and libraries, 32-bit and 64-bit (PE images).
    ("libwine:i386", "/usr/lib/i386-linux-gnu/wine/i386-windows/", "bin/x86/", "", 260 * MIB, STRIP32),
    ("libwine:amd64", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/", "bin/x64/", "", 175 * MIB, STRIP64),
    ("gcc-mingw-w64-i686-posix-runtime", "/usr/lib/gcc/i686-w64-mingw32/", "bin/x86/runtime/", ".dll", None, STRIP32),
    # Data files and a setup text.
    ("libwine:amd64", "/usr/share/wine/nls/", "data/nls/", "", None, None),
    ("libwine:amd64", "/usr/share/wine/", "data/", "wine.inf", None, None),
    # Documentation: HTML, text, PDF, compressed change logs.
    ("valgrind", "/usr/share/doc/", "doc/", "", None, None),
    ("libxslt1-dev", "/usr/share/doc/", "doc/", "", None, None),
    ("git", "/usr/share/doc/", "doc/", "", None, None),
    ("bzip2-doc", "/usr/share/doc/", "doc/", "", None, None),
    ("libtasn1-doc", "/usr/share/doc/", "doc/", "", None, None),
    # Pictures: PNG icons of three sizes and SVG.
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/48x48/", "icons/48/", ".png", None, None),
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/96x96/", "icons/96/", ".png", None, None),
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/512x512/", "icons/512/", ".png", None, None),
    ("adwaita-icon-theme", "/usr/share/icons/Adwaita/scalable/", "icons/scalable/", ".svg", None, None),
    # Archives (zip).
    ("python3-pip-whl", "/usr/share/python-wheels/", "python/", ".whl", None, None),
    ("python3-setuptools-whl", "/usr/share/python-wheels/", "python/", ".whl", None, None),
]


def package_files(package):
    listed = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True).stdout.split("\n")
    return sorted(p for p in listed if p and os.path.isfile(p) and not os.path.islink(p))


def real(folder):
    for package, wanted in REAL_PACKAGES.items():
        have = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True).stdout
        if have != wanted:
            print("make_payload: %s is %s, not %s: the payload differs from the measured one" % (package, have or "missing", wanted),
                  file=sys.stderr)
    chosen, strip, taken_names = {}, {}, set()
    for package, source, target, pattern, budget, tool in REAL_PARTS:
        files = [p for p in package_files(package) if p.startswith(source) and p.endswith(pattern)]
        if budget is not None:
            files = [p for p in files if os.path.getsize(p) <= 8 * MIB]
            taken, kept = 0, []
            for i, p in enumerate(files):
                size = os.path.getsize(p)
                if taken + size <= budget * (i + 1) // len(files):
                    kept.append(p)
                    taken += size
            files = kept
        for p in files:
            name = target + os.path.relpath(p, source)
            # Windows names are the same whatever their case: the first of such names is kept.
            if name.lower() in taken_names:
                continue
            taken_names.add(name.lower())
            chosen[name] = p
            if tool:
                strip.setdefault(tool, []).append(os.path.join(folder, target + os.path.relpath(p, source)))
    for name in sorted(chosen):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(chosen[name], path)
    for tool, paths in sorted(strip.items()):
        for at in range(0, len(paths), 200):
            subprocess.run([tool, "--strip-debug"] + paths[at:at + 200], check=True,
                           env=dict(os.environ, SOURCE_DATE_EPOCH="1767225600"))
    digest = hashlib.sha256()
    total = 0
    for name in sorted(chosen):
        path = os.path.join(folder, name)
        size = os.path.getsize(path)
        total += size
        with open(path, "rb") as f:
            line = "%s\t%d\t%s" % (name, size, hashlib.sha256(f.read()).hexdigest()[:16])
        digest.update((line + "\n").encode())
        print(line)
    print("real payload: %d files, %d bytes (%.1f MiB), list sha256 %s" % (len(chosen), total, total / MIB, digest.hexdigest()),
          file=sys.stderr)


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "real-packages":
        print(" ".join(REAL_PACKAGES))
        return
    if len(sys.argv) < 3 or sys.argv[1] not in ("standard", "small", "huge", "real"):
        sys.exit(__doc__)
    kind, folder = sys.argv[1], sys.argv[2]
    if kind == "real":
        real(folder)
    elif kind == "standard":
        standard(folder, int(sys.argv[3]) if len(sys.argv) > 3 else 200)
    elif kind == "small":
        small(folder)
    else:
        huge(folder, int(sys.argv[3]) if len(sys.argv) > 3 else 1024)


if __name__ == "__main__":
    main()
