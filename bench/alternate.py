#!/usr/bin/python3
# Named commands taking turns (in the opposite order every other round) on fresh copies of the bench tree, each run's
# tree checked against the first row's of the same rule and kind; prints a median table and writes every run as a
# JSON line. A command names its rule with --mode and the Trash with "trash"; {B} is BUILD/bench, {d} the tree's
# drive D:, {xdg} its data home, {trash} the Trash there, {ref} the reference time. Needs root (loop mount).
#
#   alternate.py --build BUILD --out FILE [--files N] [--reps R] [--pin CPUS] [--cold --master IMAGE] NAME=COMMAND...
import argparse, json, os, statistics, sys, shlex
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness

p = argparse.ArgumentParser()
p.add_argument("--build", default="build-bench")
p.add_argument("--files", type=int, default=20000)
p.add_argument("--reps", type=int, default=7)
p.add_argument("--cold", action="store_true")
p.add_argument("--pin", default="")
p.add_argument("--out", required=True)
p.add_argument("--work", default="/tmp/vqbench-alternate")
p.add_argument("--image", default="/dev/shm/vqbench-alternate.img")
p.add_argument("--master", default="")
p.add_argument("--reference", type=int, default=1790000000)
p.add_argument("rows", nargs="+")
a = p.parse_args()

class Args: pass
args = Args()
args.build = a.build; args.work = a.work; args.files = a.files; args.seed = 1; args.loop_image = a.image
args.master_image = a.master or None; args.cold = a.cold; args.reference = a.reference
b = harness.Bench(args)
os.makedirs(b.work, exist_ok=True)
b.make_prefix()
rows = [r.split("=", 1) for r in a.rows]
times = {n: [] for n, c in rows}
cpus = {}
out = open(a.out, "a")
for rep in range(a.reps):
    order = rows if rep % 2 == 0 else list(reversed(rows))
    for name, cmd in order:
        b.fresh_copy()
        if a.cold:
            b.drop_caches()
        argv = [x.format(B=os.path.join(a.build, "bench"), ref=a.reference, d=os.path.join(b.tree, "d"), xdg=b.xdg,
                         trash=os.path.join(b.xdg, "Trash")) for x in shlex.split(cmd)]
        env = b.environment("vqclean-noreadahead" if "VQ_READ_AHEAD=0" in cmd else "")
        while argv and "=" in argv[0] and not argv[0].startswith("/"):
            k, v = argv.pop(0).split("=", 1)
            env[k] = v
        if a.pin:
            argv = ["taskset", "-c", a.pin] + argv
        full = ["/usr/bin/time", "-f", "%M", "-o", b.work + ".rss"] + argv
        with open(b.work + ".o", "w+") as o, open(b.work + ".e", "w+") as e:
            pid = os.posix_spawn(full[0], full, env, file_actions=[(os.POSIX_SPAWN_DUP2, o.fileno(), 1), (os.POSIX_SPAWN_DUP2, e.fileno(), 2)])
            _, status, usage = os.wait4(pid, 0)
            o.seek(0); e.seek(0)
            class R: pass
            r = R(); r.stdout = o.read(); r.stderr = e.read(); r.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        fields = dict(x.split("=", 1) for x in r.stdout.split() if "=" in x)
        el = int(fields.get("elapsed_ns", 0))
        remaining, trashed, infos = b.outcome()
        key = "trash" if "trash" in cmd else "perm"
        key += cmd.split("--mode")[1].split()[0] if "--mode" in cmd else ""
        ok = r.returncode == 0
        ref = b.reference_trees.setdefault(key, remaining)
        if remaining != ref: ok = False
        if "trash" in cmd and (trashed != infos or trashed == 0): ok = False
        rss = int(open(b.work + ".rss").read().split()[-1])
        times[name].append(el)
        cpus.setdefault(name, []).append(cpu)
        rec = {"name": name, "rep": rep, "elapsed_ns": el, "cpu_s": cpu, "ok": ok, "maxrss_kib": rss, "argv": argv, "stdout": r.stdout[-500:],
               "stderr": r.stderr[-300:], "load": os.getloadavg()[0]}
        out.write(json.dumps(rec) + "\n"); out.flush()
        print("%-28s rep %d %8.3f s %s" % (name, rep, el / 1e9, "" if ok else "PROBLEM " + r.stderr[-200:]), file=sys.stderr, flush=True)
        if not ok: print("PROBLEM", name, rep, file=sys.stderr)
b.unmount()
base = statistics.median(times[rows[0][0]])
for name, cmd in rows:
    t = sorted(times[name])
    m = statistics.median(t)
    c = statistics.median(cpus[name])
    print("| %s | %d | %.3f (%.3f-%.3f) | %.3f | cpu %.3f |" % (name, len(t), m / 1e9, t[0] / 1e9, t[-1] / 1e9, m / base, c))
