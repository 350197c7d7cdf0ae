"""A page opened in a headless browser, as the browser tests read it.

The browser runs as a child of its own process group, with a profile, a home and a screenshot
of its own in the test's folder, so that tests run side by side; a run past its time is killed
with its whole group. The DOM comes back as the browser serialized it after parsing
(--dump-dom), and is read here into a small tree with the standard library's HTML tokenizer;
the screenshot is a PNG, decoded here far enough to count its distinct pixel values.
"""

import html.parser
import os
import shutil
import signal
import struct
import subprocess
import zlib

BROWSER_NAMES = ("chromium", "chromium-browser")
BROWSER_SECONDS = 60
WINDOW = (1280, 900)


def find_browser():
    """The browser's path: $QOV_CHROMIUM if set, else the first of BROWSER_NAMES on the PATH."""
    chosen = os.environ.get("QOV_CHROMIUM")
    if chosen:
        return shutil.which(chosen)
    for name in BROWSER_NAMES:
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


def run_browser(browser, folder, tag, url, mode_flags, window=WINDOW):
    """Runs the browser headless on url with mode_flags; gives its standard output as bytes."""
    profile = os.path.join(folder, "profile-" + tag)
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder, XDG_CACHE_HOME=folder)
    command = [
        browser,
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-extensions",
        "--hide-scrollbars",
        "--user-data-dir=" + profile,
        "--window-size=%d,%d" % window,
    ] + mode_flags + [url]
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        out, err = child.communicate(timeout=BROWSER_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        raise BrowserError("the browser ran past %d s and was killed: %s" %
                           (BROWSER_SECONDS, " ".join(command)))
    finally:
        # Whatever the browser left running in its group (a zygote, a crash handler) goes too.
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if child.returncode != 0:
        tail = err.decode("utf-8", "replace").splitlines()[-20:]
        raise BrowserError("the browser exited with %d: %s\n%s" %
                           (child.returncode, " ".join(command), "\n".join(tail)))
    return out


def dump_dom(browser, folder, path):
    """The DOM of the file at path, as the browser serializes it after loading it."""
    out = run_browser(browser, folder, "dom", "file://" + path, ["--dump-dom"])
    return out.decode("utf-8")


def screenshot(browser, folder, path, png, window=WINDOW):
    """Writes the browser's screenshot of the file at path to png."""
    run_browser(browser, folder, "shot", "file://" + path, ["--screenshot=" + png], window)
    if not os.path.isfile(png):
        raise BrowserError("the browser wrote no screenshot at " + png)


# --- The DOM ---------------------------------------------------------------------------------

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag = tag
        self.attrs = dict(attrs)
        self.parent = parent
        self.children = []

    def get(self, name, default=None):
        value = self.attrs.get(name, default)
        return "" if value is None and name in self.attrs else value

    def classes(self):
        return (self.get("class") or "").split()

    def text(self):
        """The text content: every text below the element, in document order."""
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def iter(self):
        yield self
        for child in self.children:
            if isinstance(child, Element):
                yield from child.iter()

    def find_all(self, tag=None, cls=None):
        return [e for e in self.iter()
                if (tag is None or e.tag == tag) and (cls is None or cls in e.classes())]

    def child_elements(self, tag=None):
        return [c for c in self.children
                if isinstance(c, Element) and (tag is None or c.tag == tag)]

    def ancestor(self, tag):
        node = self.parent
        while node is not None and node.tag != tag:
            node = node.parent
        return node

    def __repr__(self):
        return "<%s %s>" % (self.tag, " ".join('%s="%s"' % kv for kv in self.attrs.items()))


class _TreeBuilder(html.parser.HTMLParser):
    """Builds the tree from a serialization in which every element that is not void is closed,
    as a browser writes it."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {}, None)
        self.open = [self.root]

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.open[-1])
        self.open[-1].children.append(element)
        if tag not in VOID:
            self.open.append(element)

    def handle_startendtag(self, tag, attrs):
        self.open[-1].children.append(Element(tag, attrs, self.open[-1]))

    def handle_endtag(self, tag):
        for depth in range(len(self.open) - 1, 0, -1):
            if self.open[depth].tag == tag:
                del self.open[depth:]
                return

    def handle_data(self, data):
        self.open[-1].children.append(data)


def parse_dom(text):
    builder = _TreeBuilder()
    builder.feed(text)
    builder.close()
    return builder.root


# --- The screenshot --------------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # colour type: samples per pixel


def png_pixels(data):
    """(width, height, the set of distinct pixel values) of an 8-bit, non-interlaced PNG."""
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    at, header, idat = len(PNG_SIGNATURE), None, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("chunk %r: bad CRC" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError("PNG of depth %d, colour type %d, interlace %d: not read here" %
                         (depth, colour, interlace))
    bpp = CHANNELS[colour]
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    if len(raw) != height * (stride + 1):
        raise ValueError("PNG data of %d bytes for %dx%d" % (len(raw), width, height))
    previous = bytearray(stride)
    values = set()
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                near = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[x] = (line[x] + near) & 0xFF
            elif kind != 0:
                raise ValueError("PNG filter %d on row %d" % (kind, y))
        values.update(bytes(line[i:i + bpp]) for i in range(0, stride, bpp))
        previous = line
    return width, height, values
