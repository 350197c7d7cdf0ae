#!/usr/bin/env python3
"""The scene runner's HTML report, opened in a headless browser and compared with the run.

    report_in_browser.py --qovscene=PATH --examples=DIR --data=DIR --step=DIR --models=DIR CASE

plays CASE (one of CASES below) twice with the runner: once with --json and --report= into a
folder of its own, once as tables. It then loads the report in the browser, reads the DOM the
browser built, and checks it against the JSON document and the tables: the summary, contract
and references lines, the exit status, the matrix cell for cell (the scenes across, one row per
annotation, each cell's observed and due value), the mismatch list and where its links lead,
the failure reports by step, and that no element, attribute or resource came from a text of
the scenario. A screenshot of the report must hold more than one colour.

Exit status: 0 passed, 1 failed, 77 skipped (no browser, or the case's model is absent).
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the tests write nothing into the source tree
import browser_page  # noqa: E402

SKIP = 77
RUNNER_SECONDS = 240

# Each case: the runner's arguments ({examples}, {data}, {step} and {models} are folders,
# {here} this one, {generated} the scenario that the runner's "generate" arguments write), whether the run is
# clean, and for a run with mismatches the least number of cells that differ from what is due.
CASES = {
    "built_in": {"args": [], "clean": True},
    "review": {"args": ["{examples}/review.json"], "clean": True},
    # Every show flag read fails: each capture records the annotations hidden by then as shown,
    # and the scenes that hid them come back shown against a due "hidden".
    "show_flag_fault": {
        "args": ["--fault=QOVVisPropertiesValues::GetShow@0", "{examples}/review.json"],
        "clean": False, "marked": 4},
    # The fifth overload lookup fails: the first apply's query of the casting note gives no
    # show attribute ("other") where "hidden" is due.
    "overload_fault": {
        "args": ["--fault=QOVIUSMState::GetOverload@5", "{examples}/review.json"],
        "clean": False, "marked": 1},
    # Texts of markup and script, in the matrix and in the mismatches that name them.
    "markup_aliases": {
        "args": ["--fault=QOVVisPropertiesValues::GetShow@0", "{data}/report-markup.json"],
        "clean": False, "marked": 2, "markup": True},
    # Scripts that would leave a trace in the DOM had they run, a style that would hide the
    # cells, links and frames, a name that closes the title: a clean run.
    "markup_scripts": {"args": ["{here}/report-scripts.json"], "clean": True, "markup": True},
    # Above 10^4 annotations: a generated play of three scenes and four edits (an annotation
    # added, one removed, a set added, a part placed once more), shown as counts per set.
    "set_counts": {"generate": ["--generate=10100", "--scenes=3", "--edits=4"],
                   "args": ["{generated}"], "clean": True},
    # The 1000th overload lookup fails: one annotation of the tenth set gives no show
    # attribute under the first scene, a mismatch counted in its set and linked to its group.
    "set_counts_fault": {"generate": ["--generate=10100", "--scenes=3", "--edits=4"],
                         "args": ["--fault=QOVIUSMState::GetOverload@1000", "{generated}"],
                         "clean": False, "marked": 1},
    # A STEP model's play with every property lookup failing: nothing is captured, so the
    # displays differ from the views, each difference linked to its annotation's row.
    "step_views_fault": {
        "args": ["--fault=QOVIVisProperties::GetPropertiesAtt@0", "{step}/part_ap242.stp"],
        "clean": False, "marked": 1},
    "model_ctc_02": {"args": ["{models}/nist_ctc_02_asme1_ap203.stp"], "clean": True,
                     "model": "{models}/nist_ctc_02_asme1_ap203.stp"},
}

# Above this many annotations the matrix keeps one row of counts per set.
ROWS_AT_MOST = 10000
COUNTS = ("shown", "hidden", "other", "absent", "mismatches")

# Elements the report has no reason to hold: one of them in the DOM was made from a text.
FOREIGN_TAGS = {"script", "img", "iframe", "frame", "object", "embed", "svg", "math", "video",
                "audio", "source", "form", "input", "button", "textarea", "select", "link",
                "base", "marquee", "template", "noscript", "canvas"}


class Failures:
    def __init__(self):
        self.lines = []

    def check(self, condition, message):
        if not condition:
            self.lines.append(message)
        return condition

    def equal(self, got, expected, what):
        return self.check(got == expected, "%s: expected %r, got %r" % (what, expected, got))


def printable(text):
    """The runner's printable text: control characters (C0, DEL, C1) as \\xNN escapes of their
    UTF-8 bytes."""
    out = []
    for ch in text:
        code = ord(ch)
        if code < 0x20 or code == 0x7F:
            out.append("\\x%02X" % code)
        elif 0x80 <= code <= 0x9F:
            out.append("\\xC2\\x%02X" % code)
        else:
            out.append(ch)
    return "".join(out)


def run_runner(qovscene, args, folder, name):
    with open(os.path.join(folder, name + ".out"), "wb") as out, \
            open(os.path.join(folder, name + ".err"), "wb") as err:
        status = subprocess.run([qovscene] + args, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, timeout=RUNNER_SECONDS).returncode
    with open(os.path.join(folder, name + ".out"), encoding="utf-8") as out:
        return status, out.read()


def value_of(record):
    """What a display query's record says: shown (0), hidden (1) or other (no show attribute)."""
    if record.get("result") == "S_OK" and record.get("show") in (0, 1):
        return "shown" if record["show"] == 0 else "hidden"
    return "other"


def displays(doc):
    """Per entry of "scenes": {uuid: the display's record of that annotation} from the steps
    that displayed it (a run without a play displays under A and then B)."""
    if "steps" in doc:
        steps = [s for s in doc["steps"] if s["step"] in ("apply", "display")]
        return [(s["scene"], {o["uuid"]: o for o in s["objects"] if o["kind"] == "annotation"})
                for s in steps]
    shown = [(scene["name"], "shown" + scene["name"]) for scene in doc["scenes"]]
    return [(name, {o["uuid"]: dict(o, shown=o[key]) for o in doc["objects"]
                    if o["kind"] == "annotation"}) for name, key in shown]


def objects_ever(doc, kind):
    """{uuid: a record of it} for every object of the kind ("annotation" or "set") the run had:
    any step's objects, the records kept of removed ones, or a run's objects without a play."""
    found = {}
    for step in doc.get("steps", [doc]):
        for record in step.get("objects", []) + step.get("kept", []):
            if record["kind"] == kind:
                found.setdefault(record["uuid"], record)
    return found


def annotations_ever(doc):
    return objects_ever(doc, "annotation")


def set_of(doc):
    """{(representation, set alias): set uuid} where that pair names one set only."""
    named = {}
    for uuid, record in objects_ever(doc, "set").items():
        named.setdefault((record["representation"], record["set"]), []).append(uuid)
    return {key: uuids[0] for key, uuids in named.items() if len(uuids) == 1}


def check_page(dom, doc, status, tables, case, fail):
    ids = {}
    for element in dom.iter():
        if "id" in element.attrs:
            fail.check(element.get("id") not in ids, "id %r given twice" % element.get("id"))
            ids.setdefault(element.get("id"), element)

    # A file that opens from disk and reaches nothing, with no element from a text.
    metas = dom.find_all("meta")
    fail.check(any((m.get("charset") or "").lower() == "utf-8" for m in metas),
               "no <meta charset=utf-8>")
    policy = [m.get("content") for m in metas
              if (m.get("http-equiv") or "").lower() == "content-security-policy"]
    fail.equal(policy, ["default-src 'none'; style-src 'unsafe-inline'"], "content policy")
    for element in dom.iter():
        fail.check(element.tag not in FOREIGN_TAGS, "a <%s> element: %r" % (element.tag, element))
        for name, value in element.attrs.items():
            fail.check(not name.startswith("on"), "event attribute %s on %r" % (name, element))
            fail.check(name not in ("src", "srcset", "action", "formaction", "background"),
                       "attribute %s on %r" % (name, element))
            fail.check(name != "href" or (value or "").startswith("#"),
                       "link to %r outside the file" % value)
    fail.equal(len(dom.find_all("style")), 1, "<style> elements")

    # The header and the closing lines, as the tables write them.
    lines = tables.splitlines()
    summary = ids.get("summary")
    if fail.check(summary is not None, "no #summary"):
        fail.equal(summary.text().strip(), lines[-1] if lines else None, "#summary")
    contract = ids.get("contract")
    fail.check(contract is not None and contract.tag == "section", "no <section id=contract>")
    for line_id, prefix in (("contract-line", "contract: "), ("references-line", "references: ")):
        line = [text for text in lines if text.startswith(prefix)]
        element = ids.get(line_id)
        if fail.check(element is not None and element.ancestor("section") is contract,
                      "no #%s in #contract" % line_id):
            fail.equal(element.text().strip(), line[-1] if line else None, "#" + line_id)
    title = dom.find_all("h1")
    if fail.equal(len(title), 1, "<h1> elements"):
        fail.check(printable(doc["scenario"]["name"]) in title[0].text(),
                   "the <h1> %r does not name %r" % (title[0].text(), doc["scenario"]["name"]))
    exit_element = ids.get("exit")
    if fail.check(exit_element is not None, "no #exit"):
        fail.equal(exit_element.get("data-exit"), str(status), "data-exit")
    tree = ids.get("product-tree")
    if fail.check(tree is not None and tree.tag == "details", "no <details id=product-tree>"):
        fail.check("open" not in tree.attrs, "the product tree is open")

    targets = check_matrix(ids, doc, case, fail)
    check_mismatches(ids, doc, targets, fail)
    if "steps" in doc:
        check_reports(ids, doc, fail)


def check_reports(ids, doc, fail):
    """Each step with reports due or given has its entry in #reports, holding its report lines.
    A report names its step as the tables number it: step N is the JSON's steps[N - 1]."""
    section = ids.get("reports")
    if not fail.check(section is not None, "no #reports"):
        return
    entries = {}
    for index, step in enumerate(doc["steps"]):
        if step["reports"]["expected"] or step["reports"]["got"]:
            element = ids.get("step-%d" % index)
            if fail.check(element is not None and element.ancestor("section") is section,
                          "step %d has reports, and no #step-%d in #reports" % (index, index)):
                entries[index] = element.text()
    for report in doc["reports"]:
        number = re.match(r"step (\d+) ", report["step"])
        if not fail.check(number is not None, "report of no step: %r" % report["step"]):
            continue
        index = int(number.group(1)) - 1
        for line in report["text"].splitlines():
            fail.check(printable(line) in entries.get(index, ""),
                       "report line %r is not in #step-%d" % (line, index))


def expected_cells(doc):
    """{uuid: [(got, due) per entry of "scenes"]} for every annotation the run had: got from
    the scene's lists (and, in neither, other if the display asked for it, else absent), due
    from the display's expected record."""
    scenes = doc["scenes"]
    shows = displays(doc)
    cells = {}
    for uuid in annotations_ever(doc):
        row = []
        for scene, (_, objects) in zip(scenes, shows):
            displayed = objects.get(uuid)
            got = ("shown" if uuid in scene["shown"] else "hidden" if uuid in scene["hidden"]
                   else "other" if displayed is not None else "absent")
            due = value_of(displayed["shown"]["expected"]) if displayed is not None else "absent"
            row.append((got, due))
        cells[uuid] = row
    return cells


def check_matrix(ids, doc, case, fail):
    """The matrix against the run; gives {uuid: the element a mismatch about it links to}."""
    matrix = ids.get("matrix")
    if not fail.check(matrix is not None and matrix.tag == "table", "no <table id=matrix>"):
        return {}
    scenes = doc["scenes"]
    fail.equal([name for name, _ in displays(doc)], [s["name"] for s in scenes],
               "the JSON's displays, against its scenes")
    heads = matrix.find_all("th", "scene")
    fail.equal([th.get("data-scene") for th in heads], [printable(s["name"]) for s in scenes],
               "the matrix's scene columns")
    fail.check(all(th.ancestor("thead") is not None for th in heads), "a scene column off <thead>")

    groups = matrix.find_all("tbody", "group")
    by_set = {g.get("data-set"): g for g in groups}
    fail.equal(sorted(g.get("data-set") for g in groups),
               sorted(printable(uuid) for uuid in objects_ever(doc, "set")),
               "the sets of the matrix's groups")
    for group in groups:
        heads = group.child_elements("tr")
        fail.check(heads and "group-head" in heads[0].classes(),
                   "group %s: its first row is no tr.group-head" % group.get("id"))
        fail.check((group.get("id") or "").startswith("g-"), "group id %r" % group.get("id"))
    targets = {printable(uuid): by_set[printable(uuid)]
               for uuid in objects_ever(doc, "set") if printable(uuid) in by_set}

    cells = expected_cells(doc)
    if doc["summary"]["annotations"] > ROWS_AT_MOST:
        marked = check_set_counts(ids, matrix, doc, cells, by_set, targets, fail)
    else:
        marked = check_rows(ids, matrix, doc, cells, targets, fail)
        fail.equal(len(matrix.find_all(cls="mismatch")), marked, "cells marked as mismatches")
    if case["clean"]:
        fail.equal(marked, 0, "mismatch cells in a clean run")
    else:
        fail.check(marked >= case["marked"], "%d mismatch cells, %d or more due" %
                   (marked, case["marked"]))
    return targets


def check_rows(ids, matrix, doc, cells, targets, fail):
    """One row per annotation, cell for cell; gives the number of cells due to be marked."""
    scenes = doc["scenes"]
    records = annotations_ever(doc)
    sets = set_of(doc)
    fail.equal(matrix.find_all("tr", "set-counts"), [], "set counts beside the rows")
    fail.check("rows-left-out" not in ids, "#rows-left-out, with every row there")
    cells_of = {printable(uuid): row for uuid, row in cells.items()}
    marked = 0
    for row in matrix.find_all("tr", "annotation"):
        uuid = row.get("data-uuid")
        where = "row %s (%s)" % (row.get("id"), uuid)
        fail.check((row.get("id") or "").startswith("a-"), where + ": id is not a-N")
        fail.check(uuid not in targets, where + ": a second row of that annotation")
        targets[uuid] = row
        group = row.ancestor("tbody")
        fail.check(group is not None and "group" in group.classes(), where + ": in no group")
        record = records.get(uuid)
        tds = row.child_elements("td")
        for cls, key in (("alias", "alias"), ("uuid", "uuid")):
            found = [td for td in tds if cls in td.classes()]
            if fail.equal(len(found), 1, where + ": td." + cls) and record and record[key]:
                fail.equal(found[0].text(), printable(record[key]), where + ": " + cls)
        if record is not None and group is not None:
            fail.equal(group.get("data-representation"), printable(record["representation"]),
                       where + ": its group's representation")
            set_uuid = sets.get((record["representation"], record["set"]))
            if set_uuid is not None:
                fail.equal(group.get("data-set"), printable(set_uuid), where + ": its group's set")
        scene_cells = [td for td in tds if "cell" in td.classes()]
        if not fail.equal(len(scene_cells), len(scenes), where + ": scene cells") or \
                not fail.check(uuid in cells_of, where + ": no annotation of the run"):
            continue
        for column, (scene, (got, due), td) in enumerate(zip(scenes, cells_of[uuid],
                                                              scene_cells)):
            at = "%s, scene %d %r" % (where, column, scene["name"])
            fail.equal(td.get("data-got"), got, at + ": data-got")
            if due != got:
                marked += 1
                fail.check("mismatch" in td.classes(), at + ": due %s, not marked" % due)
                fail.equal(td.get("data-due"), due, at + ": data-due")
            else:
                fail.check("mismatch" not in td.classes(), at + ": marked, with nothing differing")

    # Every annotation the run had has its row: those of the displays, the removed ones too.
    for uuid in cells:
        fail.check(printable(uuid) in targets, "annotation %s has no row" % uuid)
    return marked


def check_set_counts(ids, matrix, doc, cells, by_set, targets, fail):
    """Above ROWS_AT_MOST annotations: no annotation row, and each group's counts per scene;
    gives the number of annotation cells that differ from what is due."""
    fail.equal(matrix.find_all("tr", "annotation"), [], "annotation rows above %d" % ROWS_AT_MOST)
    fail.check("rows-left-out" in ids, "no #rows-left-out")
    sets = set_of(doc)
    records = annotations_ever(doc)
    due = {}  # set uuid: per scene, {"shown": n, ..., "mismatches": n}
    for uuid, row in cells.items():
        record = records[uuid]
        set_uuid = sets.get((record["representation"], record["set"]))
        if not fail.check(set_uuid is not None, "annotation %s: its set is not known" % uuid):
            continue
        targets[printable(uuid)] = by_set.get(printable(set_uuid))
        counts = due.setdefault(set_uuid, [dict.fromkeys(COUNTS, 0) for _ in row])
        for column, (got, expected) in enumerate(row):
            counts[column][got] += 1
            counts[column]["mismatches"] += got != expected
    marked = 0
    for set_uuid, per_scene in due.items():
        group = by_set.get(printable(set_uuid))
        if not fail.check(group is not None, "set %s has no group" % set_uuid):
            continue
        rows = group.find_all("tr", "set-counts")
        if not fail.equal(len(rows), 1, "tr.set-counts of group %s" % group.get("id")):
            continue
        fail.check((rows[0].get("id") or "").startswith("s-"), "set counts id %r" %
                   rows[0].get("id"))
        tds = rows[0].find_all("td", "counts")
        if not fail.equal(len(tds), len(per_scene), "counts of group %s" % group.get("id")):
            continue
        for column, (td, counts) in enumerate(zip(tds, per_scene)):
            at = "group %s, scene %d" % (group.get("id"), column)
            fail.equal({key: td.get("data-" + key) for key in COUNTS},
                       {key: str(n) for key, n in counts.items()}, at + ": counts")
            marked += counts["mismatches"]
    return marked


def check_mismatches(ids, doc, targets, fail):
    section = ids.get("mismatches")
    if not fail.check(section is not None and section.tag == "section",
                      "no <section id=mismatches>"):
        return
    items = section.find_all("li", "mismatch")
    fail.equal([li.text().strip() for li in items], [printable(m) for m in doc["mismatches"]],
               "the mismatch list")
    if not doc["mismatches"]:
        fail.check("none" in section.text(), "#mismatches does not say none")
    for li in items:
        text = li.text().strip()
        links = li.find_all("a")
        if not fail.equal(len(links), 1, "links in mismatch %r" % text):
            continue
        href = links[0].get("href") or ""
        target = ids.get(href[1:]) if href.startswith("#") else None
        if not fail.check(target is not None, "mismatch %r links to %r, no such id" %
                          (text, href)):
            continue
        # The objects the text names in parentheses: an annotation links to its row (or its
        # set's group when the rows are left out), a set to its group.
        named = [targets[t] for t in named_in(text) if t in targets]
        step = re.match(r"step (\d+) ", text)
        if named:
            fail.check(target in named, "mismatch %r links to %r, not to %s" %
                       (text, href, [n.get("id") for n in named if n is not None]))
        elif step:
            # About a step but no object of the matrix: its entry in the reports, or the contract.
            fail.check(href in ("#step-%d" % (int(step.group(1)) - 1), "#contract"),
                       "mismatch %r links to %r, neither its step's entry nor #contract" %
                       (text, href))


def named_in(text):
    """The texts that may name an object in a mismatch: every text between an opening and a
    later closing parenthesis ("attribute of R / A (UUID): ...", a UUID may hold some), and
    between ": " and a later " is " (a model's views: "scene "V": UUID is hidden; ...")."""
    def between(start, end):
        opening = [m.end() for m in re.finditer(re.escape(start), text)]
        closing = [m.start() for m in re.finditer(re.escape(end), text)]
        return {text[i:j] for i in opening for j in closing if j > i}
    return between("(", ")") | between(": ", " is ")


def check_markup(dom, doc, fail):
    """A scenario whose texts are markup: nothing of it ran or became an element."""
    fail.check(all("data-ran" not in e.attrs for e in dom.iter()), "a script of an alias ran")
    aliases = [printable(o["alias"]) for _, objects in displays(doc) for o in objects.values()
               if o["alias"]]
    cells = {td.text() for td in dom.find_all("td", "alias")}
    fail.check(any("<" in alias for alias in aliases), "the scenario has no markup in an alias")
    for alias in aliases:
        fail.check(alias in cells, "alias %r is no cell's text" % alias)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--qovscene", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--step", required=True, help="the project's own STEP models")
    parser.add_argument("--models", required=True,
                        help="the real models' folder, unless QOV_MODELS_DIR names one")
    parser.add_argument("case", choices=sorted(CASES))
    options = parser.parse_args()
    case = CASES[options.case]
    folders = {"examples": options.examples, "data": options.data, "step": options.step,
               "here": os.path.dirname(os.path.abspath(__file__)),
               "models": os.environ.get("QOV_MODELS_DIR") or options.models}

    browser = browser_page.find_browser()
    if browser is None:
        print("skipped: no browser (%s) on the PATH; bash tools/install-deps.sh browser" %
              " or ".join(browser_page.BROWSER_NAMES))
        return SKIP
    if "model" in case and not os.path.isfile(case["model"].format(**folders)):
        print("skipped: no model at %s (QOV_MODELS_DIR)" % case["model"].format(**folders))
        return SKIP

    folder = tempfile.mkdtemp(prefix="qov-report-%s-" % options.case)
    if "generate" in case:
        folders["generated"] = os.path.join(folder, "generated.json")
        status, product = run_runner(options.qovscene, case["generate"], folder, "generated")
        if status != 0:
            print("the runner gave %d generating %s (in %s)" % (status, case["generate"], folder))
            return 1
        with open(folders["generated"], "w", encoding="utf-8") as out:
            out.write(product)
    args = [a.format(**folders) for a in case["args"]]
    report = os.path.join(folder, "report.html")
    status, out = run_runner(options.qovscene, ["--json", "--report=" + report] + args,
                             folder, "json")
    fail = Failures()
    if status not in (0, 1) or not os.path.isfile(report):
        with open(os.path.join(folder, "json.err"), encoding="utf-8", errors="replace") as err:
            print("the runner gave %d and %s report; its output is in %s\n%s" %
                  (status, "a" if os.path.isfile(report) else "no", folder, err.read()[-2000:]))
        return 1
    doc = json.loads(out)
    tables_status, tables = run_runner(options.qovscene, args, folder, "tables")
    fail.equal(tables_status, status, "the tables run's exit status")
    fail.equal(status, 0 if case["clean"] else 1, "the run's exit status")
    fail.equal(not doc["mismatches"], case["clean"], "a clean run")

    try:
        dom = browser_page.parse_dom(browser_page.dump_dom(browser, folder, report))
        png = os.path.join(folder, "report.png")
        browser_page.screenshot(browser, folder, report, png)
        with open(png, "rb") as shot:
            width, height, colours = browser_page.png_pixels(shot.read())
    except (browser_page.BrowserError, ValueError) as error:
        print("%s (the run is in %s)" % (error, folder))
        return 1
    fail.equal((width, height), browser_page.WINDOW, "the screenshot's size")
    fail.check(len(colours) > 1, "the screenshot is of one colour")

    check_page(dom, doc, status, tables, case, fail)
    if case.get("markup"):
        check_markup(dom, doc, fail)

    if fail.lines:
        for line in fail.lines[:60]:
            print("FAIL " + line)
        if len(fail.lines) > 60:
            print("... and %d more" % (len(fail.lines) - 60))
        print("the run, the report and the screenshot are in " + folder)
        return 1
    print("%s: %d scenes, %d annotation rows, %d mismatches, %d colours in the screenshot" %
          (options.case, len(doc["scenes"]), len(dom.find_all("tr", "annotation")),
           len(doc["mismatches"]), len(colours)))
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
