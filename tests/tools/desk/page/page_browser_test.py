#!/usr/bin/env python3
"""Opens the desk's page in headless Chromium and checks what the browser made of it.

    page_browser_test.py --writer PROGRAM        PROGRAM DIR writes DIR/index.html and
                                                 DIR/expect.json; both are checked
    page_browser_test.py --page FILE --expect FILE
    options: --keep DIR   leaves the DOM and the screenshot in DIR

expect.json: "shops" and "months", every row's and column's name in the page's order;
optionally "title" (a part of the page's title), "cells" ({"shop", "month", "text"}:
the cell's status words joined by "|", or "missing") and "sections" ({"shop",
"delivery", "codes", "texts"}: a delivery's section and findings).

The DOM (--dump-dom): the title, every shop's row and every month's column, each
cell's status words, each expected delivery's findings and both charts' bars are
there; no element or handler came from a name (no script, img, iframe, object, embed
or link element, no on* attribute, nothing fetched). The screenshot (--screenshot):
mostly not white, of many colours, and with the colour of each status that the matrix
shows and of the bars, as the page's own style gives them.

Chromium is VELMORA_CHROMIUM, or chromium on PATH. It runs with a new empty profile and
home in a temporary folder, in a process group of its own that is ended on every way
out (a timeout, a signal, an error); the folder is removed after.
"""
import argparse
import html.parser
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

CHROMIUM_FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
    # A container's /dev/shm is often too small for Chromium's shared memory; it then
    # crashes mid-page. Temporary files instead.
    "--disable-dev-shm-usage",
]
WINDOW = (1280, 1800)
RUN_SECONDS = 30  # one Chromium run; it takes under a second here
STOP_SECONDS = 5  # for the process group to end after each signal

# Elements and attributes that the page never writes: one of them in the DOM came from
# a name that was not escaped.
FOREIGN_ELEMENTS = {"script", "img", "iframe", "object", "embed", "link", "base", "form", "input"}
VOID_ELEMENTS = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Node:
    def __init__(self, tag, attrs):
        self.tag = tag
        self.attrs = dict(attrs)
        self.children = []  # Nodes and strings

    def classes(self):
        return (self.attrs.get("class") or "").split()

    def text(self):
        """Every text below the node; a <br> as "|"."""
        if self.tag == "br":
            return "|"
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def find_all(self, tag, css_class=None):
        found = []
        if self.tag == tag and (css_class is None or css_class in self.classes()):
            found.append(self)
        for child in self.children:
            if isinstance(child, Node):
                found.extend(child.find_all(tag, css_class))
        return found

    def elements(self):
        yield self
        for child in self.children:
            if isinstance(child, Node):
                yield from child.elements()


class TreeBuilder(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#document", [])
        self.stack = [self.root]

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs)
        self.stack[-1].children.append(node)
        if tag not in VOID_ELEMENTS:
            self.stack.append(node)

    def handle_startendtag(self, tag, attrs):
        self.stack[-1].children.append(Node(tag, attrs))

    def handle_endtag(self, tag):
        for depth in range(len(self.stack) - 1, 0, -1):
            if self.stack[depth].tag == tag:
                del self.stack[depth:]
                return

    def handle_data(self, data):
        self.stack[-1].children.append(data)


def parse_dom(text):
    builder = TreeBuilder()
    builder.feed(text)
    builder.close()
    return builder.root


def only(nodes, what):
    check(len(nodes) == 1, "%s: %d found, one expected" % (what, len(nodes)))
    return nodes[0]


def squeeze(text):
    return " ".join(text.split())


def check_dom(dom, expect):
    """The DOM as Chromium built it, against what the page must show."""
    for element in dom.elements():
        check(element.tag not in FOREIGN_ELEMENTS, "a <%s> element is in the page" % element.tag)
        for name, value in element.attrs.items():
            check(not name.startswith("on"), "<%s> has a handler %s=%r" % (element.tag, name, value))
            check(name not in ("src", "srcset", "action", "formaction"), "<%s> fetches %r" % (element.tag, value))
            if name == "href":
                check((value or "").startswith("#"), "<%s> links out of the page: %r" % (element.tag, value))

    title = only(dom.find_all("title")[:1], "the title")
    want_title = expect.get("title", "")
    check(want_title in title.text(), "the title %r does not name %r" % (title.text(), want_title))

    matrix = only(dom.find_all("table", "matrix"), "the shop-by-month matrix")
    columns = [squeeze(th.text()) for th in only(matrix.find_all("thead"), "its head").find_all("th")]
    check(columns == ["Shop"] + expect["months"], "the matrix's columns are %r" % columns)
    cells = {}
    shops = []
    for row in only(matrix.find_all("tbody"), "its body").find_all("tr"):
        header = only([th for th in row.find_all("th") if th.attrs.get("scope") == "row"], "a row's header")
        shop = header.text()
        shops.append(shop)
        for month, td in zip(expect["months"], row.find_all("td")):
            cells[(shop, month)] = td
    check(shops == expect["shops"], "the matrix's shops are %r, not %r" % (shops, expect["shops"]))
    for cell in expect.get("cells", []):
        td = cells.get((cell["shop"], cell["month"]))
        shown = squeeze(td.text()) if td else None
        check(shown == cell["text"], "%s %s shows %r, not %r" % (cell["shop"], cell["month"], shown, cell["text"]))
        # Coloured as one of its deliveries' statuses.
        words = cell["text"].split("|")
        check(any("st-" + word in td.classes() for word in words),
              "%s %s is coloured as %r, not as %r" % (cell["shop"], cell["month"], td.classes(), words))

    sections = dom.find_all("section", "delivery")
    for want in expect.get("sections", []):
        heading = "%s / %s" % (want["shop"], want["delivery"])
        found = [s for s in sections if squeeze(only(s.find_all("h3"), "a section's heading").text()).endswith(
            squeeze(heading))]
        section = only(found, "the section of " + heading)
        cells = [squeeze(td.text()) for td in section.find_all("td")]
        for code, text in zip(want["codes"], want["texts"]):
            check(squeeze(code) in cells and squeeze(text) in cells, "%s lacks the finding %s: %r" % (heading, code, text))

    charts = dom.find_all("svg", "chart")
    check(len(charts) == 2, "%d charts, two expected" % len(charts))
    for chart in charts:
        bars = chart.find_all("rect", "bar")
        check(len(bars) == len(expect["months"]), "a chart has %d bars for %d months" % (len(bars), len(expect["months"])))
    return len(shops), len(expect["months"]), len(expect.get("sections", []))


def read_png(path):
    """(width, height, pixels) of an 8-bit RGB or RGBA PNG; pixels a list of RGB rows as bytes."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    at = 8
    idat = b""
    header = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    check(header is not None, "the screenshot has no header")
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, "the screenshot's PNG form is %r" % (header,))
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - step] if i >= step else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - step] if i >= step else 0
                b = previous[i]
                c = previous[i - step] if i >= step else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        else:
            check(kind == 0, "the screenshot has an unknown filter %d" % kind)
        rgb = bytearray(line)
        if step == 4:
            del rgb[3::4]
        rows.append(bytes(rgb))
        previous = line
    return width, height, rows


def style_colour(style, selector, prop):
    """The #rrggbb that the page's style gives selector's prop, or None."""
    match = re.search(re.escape(selector) + r"\{[^}]*?" + prop + r":(#[0-9a-fA-F]{6})", style)
    if not match:
        return None
    value = match.group(1)
    return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))


def check_screenshot(path, dom):
    width, height, rows = read_png(path)
    check((width, height) == WINDOW, "the screenshot is %dx%d" % (width, height))
    counts = {}
    for row in rows:
        for i in range(0, len(row), 3):
            pixel = row[i:i + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
    total = width * height
    white = counts.get(b"\xff\xff\xff", 0)
    non_white = 1 - white / total
    check(non_white > 0.2, "the screenshot is %.1f%% white" % (100 * (1 - non_white)))
    many = [c for c, n in counts.items() if n >= 50]
    check(len(many) >= 12, "the screenshot has only %d colours of 50 pixels or more" % len(many))

    # Each status colour that the matrix shows, and the bars' colours, are drawn.
    style = "".join(s.text() for s in dom.find_all("style"))
    wanted = set()
    for td in only(dom.find_all("table", "matrix"), "the matrix").find_all("td"):
        for css in td.classes():
            if css.startswith("st-"):
                wanted.add(("." + css, "background"))
    wanted.add(("svg.chart .bar", "fill"))
    wanted.add(("svg.chart .bar.amount", "fill"))

    def near(pixel, colour):
        return all(abs(p - c) <= 3 for p, c in zip(pixel, colour))

    for selector, prop in sorted(wanted):
        colour = style_colour(style, selector, prop)
        if colour is None:
            continue  # a pattern, not one colour
        drawn = sum(n for pixel, n in counts.items() if near(pixel, colour))
        check(drawn >= 200, "%s's %s %s is drawn on %d pixels" % (selector, prop, "#%02x%02x%02x" % colour, drawn))
    return non_white, len(many)


def find_chromium():
    named = os.environ.get("VELMORA_CHROMIUM")
    path = shutil.which(named) if named else shutil.which("chromium")
    check(path is not None, "no Chromium: %s (sh scripts/setup.sh installs chromium)" %
          ("VELMORA_CHROMIUM=%s is not a program" % named if named else "chromium is not on PATH; set VELMORA_CHROMIUM"))
    return path


def stop_group(process):
    """Ends the process group that Chromium leads, and waits for it to be gone."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + STOP_SECONDS
        while time.monotonic() < deadline:
            process.poll()
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)
    process.poll()


def run_chromium(chromium, work, arguments):
    """Chromium's standard output, from a run with a new empty profile."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    command = [chromium] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    command += arguments
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_CACHE_HOME=os.path.join(home, ".cache"))
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               cwd=work, env=environment, start_new_session=True)
    try:
        out, err = process.communicate(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("Chromium did not finish in %d s: %s" % (RUN_SECONDS, " ".join(arguments)))
    finally:
        stop_group(process)
    if process.returncode != 0:
        raise Failure("Chromium ended with %d:\n%s" % (process.returncode, err.decode("utf-8", "replace")[-3000:]))
    return out


def leave(signum, _frame):
    raise SystemExit(128 + signum)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer")
    parser.add_argument("--page")
    parser.add_argument("--expect")
    parser.add_argument("--keep")
    args = parser.parse_args()
    if bool(args.writer) == bool(args.page) or bool(args.page) != bool(args.expect):
        parser.error("give --writer PROGRAM, or --page FILE and --expect FILE")
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, leave)

    work = tempfile.mkdtemp(prefix="velmora-page-")
    try:
        if args.writer:
            subprocess.run([args.writer, work], check=True, timeout=RUN_SECONDS)
            page, expect_path = os.path.join(work, "index.html"), os.path.join(work, "expect.json")
        else:
            page, expect_path = os.path.abspath(args.page), args.expect
        with open(expect_path, encoding="utf-8") as f:
            expect = json.load(f)
        chromium = find_chromium()
        url = "file://" + page
        dom_text = run_chromium(chromium, work, ["--dump-dom", url]).decode("utf-8")
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, "dom.html"), "w", encoding="utf-8") as f:
                f.write(dom_text)
        dom = parse_dom(dom_text)
        shops, months, sections = check_dom(dom, expect)
        shot = os.path.join(work, "screenshot.png")
        run_chromium(chromium, work, ["--window-size=%d,%d" % WINDOW, "--screenshot=" + shot, url])
        check(os.path.isfile(shot), "Chromium wrote no screenshot")
        if args.keep:
            shutil.copy(shot, os.path.join(args.keep, "screenshot.png"))
        non_white, colours = check_screenshot(shot, dom)
        print("page: %d shops, %d months and %d deliveries' findings in the DOM; screenshot %dx%d, %.0f%% not "
              "white, %d colours" % (shops, months, sections, WINDOW[0], WINDOW[1], 100 * non_white, colours))
        return 0
    except Failure as failure:
        print("page: FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
