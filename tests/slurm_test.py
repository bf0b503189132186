"""The SLURM recipe of the manual on a real single-node cluster: munged,
slurmctld and slurmd started by this test on 127.0.0.1 with a configuration
it writes into a scratch folder, stopped at its end.  A job array runs
`sheetfetch --shard=auto`, a second one `gridrun --shard=auto`, over a
project of four sheets with a GeoTIFF mosaic; every chart must be placed
within a pixel (check_charts.py) and `gridrun --status` must exit 0.

    python3 slurm_test.py SOURCE_DIR GRIDPLAN SHEETFETCH GRIDRUN TPLFILL
                          KAPMAKE

When the daemons are missing or cannot start, the test fails and says so:
it never skips.  Prints one FAIL line per fault; exit status 1 if any.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
from chain_project import PYTHON, TESTS, fail  # noqa: E402

SOURCE_DIR, GRIDPLAN, SHEETFETCH, GRIDRUN, TPLFILL, KAPMAKE = (
    os.path.abspath(a) for a in sys.argv[1:7])
REGION = ("UTM zone 17\n570100 4663900\ndatum WGS84 hemisphere N\n"
          "572900 4662100\n")
TASKS = 3  # more tasks than a plan of four sheets has pairs: uneven slices

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """munged, slurmctld and slurmd in FOLDER, on loopback."""

    def __init__(self, folder):
        self.folder = folder
        self.daemons = []
        self.host = socket.gethostname()
        self.socket = os.path.join(folder, "munge.socket")
        self.conf = os.path.join(folder, "slurm.conf")
        self.env = dict(os.environ, SLURM_CONF=self.conf)

    def start(self):
        for program in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo"):
            if shutil.which(program, path=os.environ["PATH"] +
                            ":/usr/sbin") is None:
                fail("%s is not installed (Debian packages munge, "
                     "slurmctld, slurmd, slurm-client)" % program)
                return False
        key = os.path.join(self.folder, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        os.chmod(self.folder, 0o700)
        self.spawn(["/usr/sbin/munged", "--foreground", "--force",
                    "--key-file=" + key, "--socket=" + self.socket,
                    "--pid-file=" + os.path.join(self.folder, "munged.pid"),
                    "--log-file=" + os.path.join(self.folder, "munged.log"),
                    "--seed-file=" + os.path.join(self.folder,
                                                  "munged.seed")])
        if not self.wait_for(lambda: os.path.exists(self.socket), 10):
            fail("munged did not start: " + self.log("munged.log"))
            return False
        state = os.path.join(self.folder, "state")
        spool = os.path.join(self.folder, "spool")
        os.makedirs(state)
        os.makedirs(spool)
        cpus = os.cpu_count() or 1
        with open(self.conf, "w") as f:
            f.write("""ClusterName=chartkit
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld_port}
SlurmdPort={d_port}
AuthType=auth/munge
AuthInfo=socket={socket}
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation={state}
SlurmdSpoolDir={spool}
SlurmctldPidFile={folder}/slurmctld.pid
SlurmdPidFile={folder}/slurmd.pid
SlurmctldLogFile={folder}/slurmctld.log
SlurmdLogFile={folder}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
# sbatch --wait polls the job every 2 s and, while the records of ended
# jobs are kept longer than twice that, four times as long each time (a
# job of a few seconds was waited for 10 s); batch jobs are scheduled at
# once, not up to 3 s later.
MinJobAge=4
SchedulerParameters=batch_sched_delay=0
NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} State=UNKNOWN
PartitionName=test Nodes={host} Default=YES MaxTime=INFINITE State=UP
""".format(host=self.host, ctld_port=free_port(), d_port=free_port(),
           socket=self.socket, state=state, spool=spool, folder=self.folder,
           cpus=cpus))
        self.spawn(["/usr/sbin/slurmctld", "-D", "-f", self.conf])
        self.spawn(["/usr/sbin/slurmd", "-D", "-f", self.conf, "-N",
                    self.host])

        def idle():
            out = subprocess.run(["sinfo", "-h", "-o", "%t"],
                                 capture_output=True, text=True,
                                 env=self.env).stdout.split()
            return out and all(s in ("idle", "mix", "alloc") for s in out)
        if not self.wait_for(idle, 60):
            fail("the cluster did not come up:\nslurmctld: %s\nslurmd: %s" %
                 (self.log("slurmctld.log"), self.log("slurmd.log")))
            return False
        return True

    def spawn(self, args):
        self.daemons.append(subprocess.Popen(
            args, env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.folder, os.path.basename(args[0]) +
                                     ".err"), "w")))

    def wait_for(self, ready, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if ready():
                return True
            if any(d.poll() is not None for d in self.daemons):
                return False
            time.sleep(0.5)
        return False

    def log(self, name):
        text = ""
        for path in (os.path.join(self.folder, name),
                     os.path.join(self.folder, name.split(".")[0] + ".err")):
            if os.path.exists(path):
                text += open(path).read()[-2000:]
        return text

    def array(self, run_dir, command, label):
        """Runs COMMAND as a job array of TASKS tasks in RUN_DIR and waits
        for it; returns whether every task ended with status 0."""
        script = os.path.join(self.folder, label + ".sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n" + command + "\n")
        out = os.path.join(self.folder, label + "-%a.out")
        done = subprocess.run(
            ["sbatch", "--wait", "--array=1-%d" % TASKS, "--chdir=" + run_dir,
             "--output=" + out, "--cpus-per-task=1", "--time=10", script],
            capture_output=True, text=True, env=self.env, timeout=600)
        if done.returncode != 0:
            outputs = ""
            for k in range(1, TASKS + 1):
                path = out.replace("%a", str(k))
                if os.path.exists(path):
                    outputs += "task %d:\n%s" % (k, open(path).read())
            fail("%s: sbatch --wait: %s%s\n%s" % (label, done.stdout,
                                                  done.stderr, outputs))
            return False
        return True

    def stop(self):
        for daemon in reversed(self.daemons):
            daemon.terminate()
        for daemon in reversed(self.daemons):
            try:
                daemon.wait(timeout=20)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()


def project(root):
    sources = os.path.join(root, "sources")
    made = subprocess.run(
        [PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), sources, "17",
         "570000", "4662000", "576000", "4666000", "17", "--no-tiles",
         "--no-mbtiles"], capture_output=True, text=True)
    if made.returncode != 0:
        fail("cannot make the source: " + made.stderr)
        return None
    planned = len(chain_project.faults)
    project = chain_project.Project(
        root, "project", GRIDPLAN, "ps", REGION,
        "ImageSource=" + os.path.join(sources, "mosaic.tif") + "\n")
    if len(chain_project.faults) != planned:
        return None
    return project.root


def main():
    root = tempfile.mkdtemp()
    cluster = Cluster(os.path.join(root, "cluster"))
    os.makedirs(cluster.folder)
    try:
        top = project(root)
        if top is not None and cluster.start():
            run_dir = os.path.join(top, "run")
            path = "PATH=%s:%s:%s:$PATH" % (
                os.path.dirname(SHEETFETCH), os.path.dirname(GRIDRUN),
                os.path.dirname(KAPMAKE)) + ":" + os.path.dirname(TPLFILL)
            if cluster.array(run_dir, path + "\nsheetfetch --jobs=1 "
                             "--shard=auto", "fetch") and \
                    cluster.array(run_dir, path + "\ngridrun --jobs=1 "
                                  "--shard=auto", "charts"):
                chain_project.check_charts(
                    "job arrays", os.path.join(top, "work", "terrafetcher.txt"),
                    os.path.join(top, "charts"))
                env = dict(os.environ, PATH=os.path.dirname(KAPMAKE) + ":" +
                           os.path.dirname(TPLFILL) + ":" +
                           os.environ["PATH"])
                status = subprocess.run([GRIDRUN, "--status"], cwd=run_dir,
                                        capture_output=True, text=True,
                                        env=env)
                if status.returncode != 0 or \
                        "4 sheets: 4 up to date, 0 to make." not in \
                        status.stdout:
                    fail("gridrun --status after the arrays: %d\n%s%s" % (
                        status.returncode, status.stdout, status.stderr))
                records = sorted(n for n in os.listdir(
                    os.path.join(top, "charts")) if n.endswith(".records"))
                if records != [".gridrun.%d-of-%d.records" % (k, TASKS)
                               for k in range(1, TASKS + 1)]:
                    fail("not one record file per task: %s" % records)
    finally:
        cluster.stop()
        shutil.rmtree(root)
    return chain_project.exit_status()


if __name__ == "__main__":
    sys.exit(main())
