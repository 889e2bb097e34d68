"""What the side-by-side runners (bench/compare_*) share: finding the build and
the peers, running a program with the display settings of every run, the
machine's load, medians and the report lines.

A side whose peer program is missing is reported as skipped; the runners
then exit 0, so that a machine without the peers is no failure."""
import contextlib
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
PEERS = os.path.join(HERE, "peers")


def build_tree(argv):
    """The build folder: the first argument, else $VEK_BUILD, else build-rel."""
    folder = argv[1] if len(argv) > 1 else os.environ.get("VEK_BUILD", os.path.join(TOP, "build-rel"))
    return os.path.abspath(folder)


def need(path, what):
    if not os.path.exists(path):
        raise SystemExit(f"{what} not found: {path} (build it first)")
    return path


def peer(name):
    """The peer program on PATH, or None (then its side is skipped)."""
    return shutil.which(name)


def load():
    return "load average " + ", ".join(f"{v:.2f}" for v in os.getloadavg())


@contextlib.contextmanager
def virtual_display(width=1024, height=768):
    """A virtual X server for the runs inside the block, as the environment to
    add to theirs (DISPLAY, SDL's X11 video driver), or None when Xvfb is not
    on PATH. Under an X server each swap copies the finished frame out, so
    every frame of every side is drawn before the next begins; SDL's
    off-screen swap neither waits nor flushes."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        yield None
        return
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as reply:
            number = reply.readline().strip()
        if not number:
            raise SystemExit("Xvfb did not start")
        yield {"DISPLAY": ":" + number, "SDL_VIDEODRIVER": "x11"}
    finally:
        server.terminate()
        server.wait()


def run_env(folder):
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env["SDL_AUDIODRIVER"] = "dummy"
    env["HOME"] = folder
    env["XDG_DATA_HOME"] = os.path.join(folder, "xdg")
    return env


class Run:
    """One finished run: the milliseconds from its start to the first line
    holding `marker` (None when none came) and to the process's exit, the
    process's CPU time (user + system, its threads included) and everything
    it wrote."""

    def __init__(self, first_ms, exit_ms, cpu_ms, out, ok):
        self.first_ms, self.exit_ms, self.cpu_ms, self.out, self.ok = first_ms, exit_ms, cpu_ms, out, ok


def run(command, folder, marker, env_extra=None, timeout=120, cpus=None, started=None):
    """`cpus`: the CPUs the run is held to (by default the runner's own);
    `started` is called with the process's id once it runs."""
    env = run_env(folder)
    env.update(env_extra or {})
    start = time.monotonic()
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    process = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, preexec_fn=pin)
    if started:
        started(process.pid)
    first_ms = None
    lines = []
    deadline = start + timeout
    for raw in process.stdout:
        line = raw.decode("utf-8", "replace")
        lines.append(line)
        if first_ms is None and marker in line:
            first_ms = (time.monotonic() - start) * 1e3
        if time.monotonic() > deadline:
            process.kill()
            break
    _, status, usage = os.wait4(process.pid, 0)
    exit_ms = (time.monotonic() - start) * 1e3
    cpu_ms = (usage.ru_utime + usage.ru_stime) * 1e3
    ok = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
    return Run(first_ms, exit_ms, cpu_ms, "".join(lines), ok)


def thread_cpu_ms(pid, tid):
    """The CPU time a thread of a process has run so far (Linux's schedstat),
    or None once it is gone."""
    try:
        with open(f"/proc/{pid}/task/{tid}/schedstat") as stats:
            return int(stats.read().split()[0]) / 1e6
    except (OSError, ValueError, IndexError):
        return None


def give_cpu_to_script(pid, own_cpu, other_cpu, on_main, window_s=0.02):
    """Watches the process (on a thread of the runner's) until it ends and
    keeps the thread running the script alone on `own_cpu`, every other
    thread of the process (the main thread's frames, the sound mixer, the
    log writer, the workers, and those started later) on `other_cpu`, as on
    a cabinet, where they run on cores of their own and the main thread
    waits for the display's vertical sync between frames instead of drawing
    them one after another as the off-screen driver lets it. The script's
    thread is the main one (`on_main`), else the first other thread that
    keeps running (a quarter of a window's time or more)."""
    def threads():
        try:
            return [int(t) for t in os.listdir(f"/proc/{pid}/task")]
        except OSError:
            return None

    def watch():
        with contextlib.suppress(OSError):
            os.sched_setaffinity(0, {other_cpu})  # this watcher too
        script = pid if on_main else None
        before = {}
        while (tids := threads()) is not None:
            if script is None:
                now = {tid: thread_cpu_ms(pid, tid) or 0.0 for tid in tids if tid != pid}
                script = next((tid for tid, ms in now.items()
                               if before and ms - before.get(tid, 0.0) >= window_s * 1e3 / 4), None)
                before = now
            if script is not None:
                for tid in tids:
                    with contextlib.suppress(OSError):
                        wanted = {own_cpu} if tid == script else {other_cpu}
                        if os.sched_getaffinity(tid) != wanted:
                            os.sched_setaffinity(tid, wanted)
            time.sleep(window_s)
    threading.Thread(target=watch, daemon=True).start()


def fresh_copy(folder):
    """A scratch copy of a game folder: every run starts as on a new terminal."""
    scratch = tempfile.mkdtemp(prefix="quva-compare-")
    shutil.copytree(folder, scratch, dirs_exist_ok=True)
    return scratch


def median(values):
    return statistics.median(values) if values else float("nan")


def value(out, key):
    """The number after "key=" in a program's output, or None."""
    at = out.rfind(key + "=")
    if at < 0:
        return None
    text = out[at + len(key) + 1:].split()[0]
    try:
        return float(text)
    except ValueError:
        return None


def goal_line(name, figure, goal, unit=""):
    verdict = "met" if figure <= goal else "NOT met"
    return f"{name}: {figure:.3f}{unit} (goal at most {goal:.3f}{unit}) {verdict}"
