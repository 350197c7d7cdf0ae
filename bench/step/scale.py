#!/usr/bin/env python3
"""The STEP import's scale bench: whole runs of `qovscene --quiet MODEL` on generated models.

    bench/step/scale.py [--series=annotations|views|both] [--repeat=R] [--phases] ...

Two series of models written by generate_step.py (into build/step-scale/ by default, never into
the tracked tree): 10^3, 10^4 and 10^5 annotations at 10 views, and 10, 100 and 1,000 views at
10^3 annotations (--annotations, --views-at, --views, --annotations-at choose others; at 10^4
annotations, 1,000 views are more scene records than the runner plays). Each model is first
checked with one `qovscene --json` run: exit status 0, no mismatch, and the views, the
annotations and every scene's shown and hidden counts those generated. Then R rounds of whole
runs of `qovscene --quiet` (--repeat, default 3), one run of each model per round, and one table
row per model:

  file size; wall time and user+sys CPU time of the fastest run (the runner and its import
  child together, then each apart), and the slowest run's wall time; the peak resident set of
  the runner and of its import child, apart (the largest of the runs); the growth of each
  against the series' previous size.

The runner imports a STEP model in a forked child. The bench's wait gets, as ru_maxrss, the
larger of the runner's own ru_maxrss and those of the children the runner reaped (the kernel
carries a reaped child's peak up to its parent), not their sum; and the runner's own ru_maxrss is
carried over its exec from the process that started it, so it is never below this bench's size
at that moment (after a check run has parsed a large JSON document, far above the runner's
own). qov_rusage_at_exit.so, preloaded into the runner only, writes when the runner exits its
own high water mark since the exec (VmHWM) and the ru_maxrss of the children it reaped (the
import, a fork without exec, starts its own); those are the two peaks given. The bench checks
that neither is above what its own wait saw. What the runner's last handlers at exit fault in
after the line is written (a few pages of the libraries' code) is not counted.

--phases adds the import's parts from `qov_step_bench --repeat=P MODEL` (--phases-repeat=P,
default 1): the library's own read of the file, the runner's pass over the text, the reader's
read, the mapping, the whole import, the play; in one process, the import in it, not apart.

Each run is held to --limit-mb of resident memory (default 4096: the runner and its import
child together, looked at every 50 ms) and --timeout seconds (default 600); past either, the
bench ends the run's process group (it runs in a session of its own). An address-space limit
would not do: where an allocation fails inside the library's read, the read frees an invalid
pointer and the import child aborts (SIGABRT), which the runner can only call a crash. A model
that needs more gives a row saying so instead of figures, and the series' larger sizes are not
run; so does a model that the runner refuses as beyond what a play holds (its limits on views,
annotations and scene records). Exit status 1 when a check found a fault or a run failed short
of those limits, else 0.

Pin the bench to one processor with `taskset -c N bench/step/scale.py ...`: the runner, its
child, the generator and the bench's own watch inherit it.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import generate_step  # noqa: E402  (beside this script)


def parse_sizes(text):
    return [int(float(part)) for part in text.split(",") if part]


class Model:
    def __init__(self, annotations, views, common, path):
        self.annotations = annotations
        self.views = views
        self.common = min(common, annotations)
        self.path = path
        self.presented = [len(p) for p in
                          generate_step.presented_by_view(annotations, views, self.common)]


def generate(args, annotations, views):
    name = "a%d-v%d-c%d%s.stp" % (annotations, views, args.common,
                                  "-nopmi" if args.no_pmi_model else "")
    path = os.path.join(args.out, name)
    command = [sys.executable, os.path.join(HERE, "generate_step.py"), str(annotations),
               str(views), path, "--common=%d" % args.common]
    if args.no_pmi_model:
        command.append("--no-pmi-model")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return Model(annotations, views, args.common, path)


class Outcome:
    def __init__(self):
        self.status = None
        self.wall = None
        self.cpu = None
        self.tree_peak_kib = None
        self.runner_peak_kib = None
        self.import_peak_kib = None
        self.runner_cpu = None
        self.import_cpu = None
        self.stdout = b""
        self.stderr = b""
        self.refusal = None  # why there are no figures (a limit reached, an exit status)
        self.over_limit = False  # the refusal is the run's limit, not a fault


def resident_kib(pid):
    """The resident set of PID and of its descendants, in KiB (0 for a process gone)."""
    total = 0
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
                    break
        with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
            for child in children.read().split():
                total += resident_kib(int(child))
    except (OSError, ValueError):
        pass
    return total


class Watch(threading.Thread):
    """Ends the run's process group when the run and its children hold more than the limit at
    once, or when it runs past the timeout; looks every 50 ms. What it ended, it says."""

    def __init__(self, pid, limit_kib, timeout):
        super().__init__(daemon=True)
        self.pid = pid
        self.limit_kib = limit_kib
        self.deadline = time.perf_counter() + timeout
        self.done = threading.Event()
        self.ended = None  # "memory" or "time"

    def run(self):
        while not self.done.wait(0.05):
            if self.limit_kib > 0 and resident_kib(self.pid) > self.limit_kib:
                self.ended = "memory"
            elif time.perf_counter() > self.deadline:
                self.ended = "time"
            else:
                continue
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # ended on its own meanwhile
            return


def run_measured(args, command, measure):
    """One run of COMMAND in a session of its own; its use of time and memory."""
    outcome = Outcome()
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    use_file = None
    if measure:
        descriptor, use_file = tempfile.mkstemp(prefix="rusage-", dir=args.out)
        os.close(descriptor)
        env["LD_PRELOAD"] = args.shim
        env["QOV_RUSAGE_OUT"] = use_file
    with tempfile.TemporaryFile(dir=args.out) as out, tempfile.TemporaryFile(dir=args.out) as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=out, stderr=err, env=env,
                                   start_new_session=True)
        watch = Watch(process.pid, args.limit_mb * 1024, args.timeout)
        watch.start()
        try:
            _, status, use = os.wait4(process.pid, 0)
        finally:
            watch.done.set()
            watch.join()
        outcome.wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        outcome.stdout = out.read()
        outcome.stderr = err.read()
    outcome.status = process.returncode
    outcome.cpu = use.ru_utime + use.ru_stime
    outcome.tree_peak_kib = use.ru_maxrss
    last = outcome.stderr.decode(errors="replace").strip().splitlines()
    if watch.ended == "time":
        outcome.refusal = "over %d s" % args.timeout
        outcome.over_limit = True
    elif watch.ended == "memory":
        outcome.refusal = "over %d MiB resident" % args.limit_mb
        outcome.over_limit = True
    elif outcome.status != 0:
        outcome.refusal = "exit %d%s" % (outcome.status, (": " + last[-1]) if last else "")
        # The runner's own limits on what a play holds (views, annotations, scene records).
        if outcome.status == 2 and last and ("a play keeps at most" in last[-1]
                                             or "a play takes at most" in last[-1]):
            outcome.refusal = "refused by the runner: " + last[-1].split(": ", 2)[-1]
            outcome.over_limit = True
    if use_file is not None:
        with open(use_file) as lines:
            fields = [line.split() for line in lines if line.strip()]
        os.unlink(use_file)
        if len(fields) == 1 and int(fields[0][0]) == process.pid and int(fields[0][1]) > 0:
            f = fields[0]
            outcome.runner_peak_kib = int(f[1])
            outcome.import_peak_kib = int(f[3])
            outcome.runner_cpu = float(f[4]) + float(f[5])
            outcome.import_cpu = float(f[6]) + float(f[7])
            # The wait's figure is the larger of the runner's ru_maxrss (never below this
            # bench's own size when it started the runner) and the import's: never below either.
            if outcome.refusal is None and \
                    max(outcome.runner_peak_kib, outcome.import_peak_kib) > outcome.tree_peak_kib:
                outcome.refusal = ("peaks disagree: runner %d KiB, import %d KiB, wait %d KiB"
                                   % (outcome.runner_peak_kib, outcome.import_peak_kib,
                                      outcome.tree_peak_kib))
        elif outcome.refusal is None:
            outcome.refusal = "the runner wrote %d lines of its use, not 1" % len(fields)
    return outcome


def check(args, model):
    """One --json run: what the runner saw is what was generated. The faults found ([]: none), or
    None when the run reached its limits."""
    outcome = run_measured(args, [args.qovscene, "--json", model.path], measure=False)
    if outcome.over_limit:
        return None  # the timed runs reach the same limit, which their row names
    if outcome.refusal is not None:
        return [outcome.refusal]
    faults = []
    try:
        document = json.loads(outcome.stdout)
    except ValueError as error:
        return ["the --json output is not JSON: %s" % error]
    summary = document["summary"]
    if summary["mismatches"] != 0:
        faults.append("%d mismatches" % summary["mismatches"])
    if summary["annotations"] != model.annotations:
        faults.append("%d annotations, %d generated" % (summary["annotations"], model.annotations))
    views = document["model"]["views"]
    if len(views) != model.views:
        faults.append("%d views, %d generated" % (len(views), model.views))
    if document["model"]["annotationsCounted"] != model.annotations:
        faults.append("the file's count read as %s" % document["model"]["annotationsCounted"])
    # One display per view, in the views' order (the applies), named "view 1", "view 2", ...
    scenes = document["scenes"]
    if len(scenes) != model.views:
        faults.append("%d scenes displayed, %d views generated" % (len(scenes), model.views))
    for number, (scene, presented) in enumerate(zip(scenes, model.presented)):
        name = "view %d" % (number + 1)
        shown, hidden = len(scene["shown"]), len(scene["hidden"])
        if scene["name"] != name or shown != presented or hidden != model.annotations - presented:
            faults.append("scene %r shows %d and hides %d; %r presents %d of %d"
                          % (scene["name"], shown, hidden, name, presented, model.annotations))
            break
    return faults


def phases(args, model):
    """The import's parts from qov_step_bench: a dict of its columns, or a refusal text."""
    outcome = run_measured(args, [args.step_bench, "--repeat=%d" % args.phases_repeat, model.path],
                           measure=False)
    if outcome.refusal is not None:
        return outcome.refusal
    rows = [line for line in outcome.stdout.decode().splitlines()
            if line.startswith("| ") and not line.startswith("| ---")]
    if len(rows) != 2:
        return "qov_step_bench gave %d rows" % len(rows)
    header = [cell.strip() for cell in rows[0].strip("|").split("|")]
    values = [cell.strip() for cell in rows[1].strip("|").split("|")]
    return dict(zip(header, values))


def growth(now, before):
    if now is None or before is None or before <= 0:
        return ""
    return "%.1f×" % (now / before)


def mib(kib):
    return "" if kib is None else "%.0f" % (kib / 1024)


def presented_text(model):
    if not model.presented:
        return "0"
    low, high = min(model.presented), max(model.presented)
    return "%d" % low if low == high else "%d–%d" % (low, high)


class Row:
    def __init__(self, model, check_text):
        self.model = model
        self.check_text = check_text
        self.runs = []  # the outcomes of the rounds
        self.refusal = None
        self.parts = None

    def best(self):
        return min(self.runs, key=lambda run: run.wall) if self.runs else None


def run_series(args, title, sizes, make):
    """Prints the series' table; True when a check failed or a run failed short of its limits.

    Every model is generated and checked first; then the timed runs go in rounds, each round
    one run of every model in turn, so that a change of the machine's speed while the series
    runs falls on all sizes alike rather than on one."""
    failed = False
    rows = []
    limited_at = None
    for size in sizes:
        if limited_at is not None:
            rows.append(size)  # not run
            continue
        model = make(size)
        if args.no_check:
            check_text = "not checked (--no-check)"
        else:
            faults = check(args, model)
            if faults is None:
                check_text = "not checked: the run did not play (see its row)"
            else:
                check_text = "ok" if not faults else "; ".join(faults)
                failed = failed or bool(faults)
        row = Row(model, check_text)
        rows.append(row)
        outcome = run_measured(args, [args.qovscene, "--quiet", model.path], measure=True)
        if outcome.refusal is not None:
            row.refusal = outcome
            failed = failed or not outcome.over_limit
            if outcome.over_limit:
                limited_at = "%d annotations at %d views" % (model.annotations, model.views)
        else:
            row.runs.append(outcome)
    for _ in range(args.repeat - 1):
        for row in rows:
            if not isinstance(row, Row) or row.refusal is not None:
                continue
            outcome = run_measured(args, [args.qovscene, "--quiet", row.model.path], measure=True)
            if outcome.refusal is not None:
                row.refusal = outcome
                failed = failed or not outcome.over_limit
            else:
                row.runs.append(outcome)

    print("\n### %s\n" % title, flush=True)
    print("| annotations | views | presented per view | file MB | wall s | slowest wall s | CPU s "
          "| runner CPU s | import CPU s | runner peak MiB | import peak MiB | wall growth "
          "| CPU growth | runner peak growth | import peak growth | check |")
    print("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: "
          "| ---: | ---: | ---: | --- |")
    previous = None
    for row in rows:
        if not isinstance(row, Row):
            print("| %s | | | | not run: %s reached a limit |" % (row, limited_at))
            continue
        model = row.model
        size_mb = "%.1f" % (os.path.getsize(model.path) / 1e6)
        if row.refusal is not None:
            print("| %d | %d | %s | %s | %s%s | | | | | | | | | | | %s |"
                  % (model.annotations, model.views, presented_text(model), size_mb,
                     row.refusal.refusal,
                     " (after %d runs)" % len(row.runs) if row.runs else "", row.check_text))
            previous = None
            continue
        best = row.best()
        runner = max(run.runner_peak_kib for run in row.runs)
        child = max(run.import_peak_kib for run in row.runs)
        print("| %d | %d | %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s | %s | %s "
              "| %s | %s |"
              % (model.annotations, model.views, presented_text(model), size_mb, best.wall,
                 max(run.wall for run in row.runs), best.cpu, best.runner_cpu, best.import_cpu,
                 mib(runner), mib(child),
                 growth(best.wall, previous and previous[0].wall),
                 growth(best.cpu, previous and previous[0].cpu),
                 growth(runner, previous and previous[1]),
                 growth(child, previous and previous[2]), row.check_text))
        previous = (best, runner, child)
    sys.stdout.flush()

    if args.phases:
        for row in rows:
            if isinstance(row, Row) and row.refusal is None:
                row.parts = phases(args, row.model)
        print("\nThe import's parts (qov_step_bench --repeat=%d, ms):\n" % args.phases_repeat)
        columns = ["library's read ms", "scan ms", "read ms", "mapping ms", "import ms",
                   "play ms", "mismatches"]
        print("| annotations | views | " + " | ".join(columns) + " |")
        print("| ---: | ---: |" + " ---: |" * len(columns))
        for row in rows:
            if not isinstance(row, Row) or row.parts is None:
                continue
            if isinstance(row.parts, str):
                print("| %d | %d | %s |" % (row.model.annotations, row.model.views, row.parts))
                failed = True
                continue
            print("| %d | %d | %s |" % (row.model.annotations, row.model.views,
                                        " | ".join(row.parts.get(c, "?") for c in columns)))
        sys.stdout.flush()
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    build = os.path.join(ROOT, "build", "bench", "bin")
    parser.add_argument("--qovscene", default=os.path.join(build, "qovscene"))
    parser.add_argument("--shim", default=None,
                        help="qov_rusage_at_exit.so (default: beside --qovscene)")
    parser.add_argument("--step-bench", default=None,
                        help="qov_step_bench for --phases (default: beside --qovscene)")
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "step-scale"),
                        help="where the models are written (default build/step-scale)")
    parser.add_argument("--series", choices=["annotations", "views", "both"], default="both")
    parser.add_argument("--annotations", default="1000,10000,100000")
    parser.add_argument("--views-at", type=int, default=10)
    parser.add_argument("--views", default="10,100,1000")
    parser.add_argument("--annotations-at", type=int, default=1000)
    parser.add_argument("--common", type=int, default=3)
    parser.add_argument("--no-pmi-model", action="store_true")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--phases", action="store_true")
    parser.add_argument("--phases-repeat", type=int, default=1,
                        help="qov_step_bench's --repeat for --phases (default 1)")
    parser.add_argument("--no-check", action="store_true")
    parser.add_argument("--limit-mb", type=int, default=4096)
    parser.add_argument("--timeout", type=int, default=600)
    args = parser.parse_args()
    bin_dir = os.path.dirname(os.path.abspath(args.qovscene))
    args.shim = os.path.abspath(args.shim or os.path.join(bin_dir, "qov_rusage_at_exit.so"))
    args.step_bench = args.step_bench or os.path.join(bin_dir, "qov_step_bench")
    for path in [args.qovscene, args.shim] + ([args.step_bench] if args.phases else []):
        if not os.path.isfile(path):
            parser.error("%s is missing: build the bench preset first "
                         "(cmake --workflow --preset bench)" % path)
    os.makedirs(args.out, exist_ok=True)
    args.repeat = max(1, args.repeat)

    try:
        affinity = ",".join(str(c) for c in sorted(os.sched_getaffinity(0)))
    except AttributeError:
        affinity = "?"
    print("qovscene: %s; processors: %s; resident limit: %s; timeout: %d s; %d rounds, the "
          "fastest run of each model given" % (args.qovscene, affinity,
                                 "%d MiB" % args.limit_mb if args.limit_mb > 0 else "none",
                                 args.timeout, args.repeat))
    failed = False
    if args.series in ("annotations", "both"):
        failed |= run_series(args, "Annotations, at %d views" % args.views_at,
                             parse_sizes(args.annotations),
                             lambda n: generate(args, n, args.views_at))
    if args.series in ("views", "both"):
        failed |= run_series(args, "Views, at %d annotations" % args.annotations_at,
                             parse_sizes(args.views),
                             lambda v: generate(args, args.annotations_at, v))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
