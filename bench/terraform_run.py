#!/usr/bin/env python3
"""Whole Terraform runs of the provider against the fake service on loopback.

For each resource set: `terraform init` (not measured), `apply` of N new
resources, then `plan` --plans times (the state already matches, so each plan
reads every resource and changes nothing). Before them, --plans plans of no
resource at all give the provider's fixed cost of a plan (its processes'
start, schema and configuration), and what a resource costs beyond it. Each command reports its wall
time, Terraform's CPU, the provider's CPU (every provider process of the
command, summed; recorded by rusage_wrapper, which stands in the mirror where
Terraform expects the plugin), the provider's share of the command's CPU and
its peak resident memory (the largest of its processes). Plans are reported
as their median, with the spread.

Run through bench/terraform_run.sh, which builds what this needs; directly:

  terraform_run.py --build DIR [--plugin PATH] [--count N] [--plans N]
                   [--only groups|health_checks] [--parallelism N] [--keep]

The CLI is TARVENIX_TERRAFORM, else terraform on PATH; without one it says
so and exits 0. The fake service's own CPU counts in neither figure.
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PROVIDER_SOURCE = "registry.terraform.io/tarvenix/tarvenix"

# An AWS group with a launch spec, both kinds of block device,
# classic and target-group balancers, tags, a signal and user data.
GROUP = r'''resource "tarvenix_vandrell_aws" "group" {
  count                   = %(count)d
  name                    = "web-${count.index}"
  description             = "web tier"
  product                 = "Linux/UNIX"
  max_size                = 4
  min_size                = 1
  desired_capacity        = 2
  region                  = "us-west-2"
  subnet_ids              = ["subnet-1", "subnet-2"]
  image_id                = "ami-1"
  key_name                = "ops"
  security_groups         = ["sg-1", "sg-2"]
  user_data               = "#!/bin/sh\necho hello"
  enable_monitoring       = true
  ebs_optimized           = true
  instance_types_ondemand = "m5.large"
  instance_types_spot     = ["m5.large", "c5.large"]
  orientation             = "balanced"
  fallback_to_ondemand    = true
  elastic_load_balancers  = ["web-elb"]
  target_group_arns       = ["arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/web/abc123"]

  tags {
    key   = "env"
    value = "prod"
  }
  tags {
    key   = "tier"
    value = "web"
  }

  signal {
    name    = "instance_ready"
    timeout = 300
  }

  ebs_block_device {
    device_name           = "/dev/xvdb"
    volume_size           = 100
    volume_type           = "gp3"
    delete_on_termination = true
    iops                  = 3000
  }

  ephemeral_block_device {
    device_name  = "/dev/xvdc"
    virtual_name = "ephemeral0"
  }
}
'''

HEALTH_CHECK = r'''resource "tarvenix_health_check" "check" {
  count         = %(count)d
  name          = "web-${count.index}"
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
  proxy_port    = 8080

  check {
    protocol  = "http"
    port      = 80
    endpoint  = "/health"
    interval  = 10
    timeout   = 5
    unhealthy = 2
    healthy   = 3
  }
}
'''

SETS = {
    "health_checks": ("tarvenix_health_check", HEALTH_CHECK),
    "groups": ("tarvenix_vandrell_aws", GROUP),
}


def fail(message):
    print(f"terraform_run: {message}", file=sys.stderr)
    sys.exit(1)


def project_version(root):
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        found = re.search(r"^project\(terraform-provider-tarvenix VERSION ([0-9.]+)", f.read(), re.M)
    if not found:
        fail("no project version in CMakeLists.txt")
    return found.group(1)


class FakeService:
    """The fake_service program: its variables for the plugin, its request count."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.env, self.unset = {}, []
        for line in self.process.stdout:
            line = line.rstrip("\n")
            if line == "ready":
                return
            if line.startswith("-"):
                self.unset.append(line[1:])
            else:
                name, _, value = line.partition("=")
                self.env[name] = value
        fail("the fake service ended before it served")

    def requests(self):
        self.process.stdin.write("requests\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline())

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


class Run:
    """One resource set in its own folder: mirror, CLI configuration, home, work."""

    def __init__(self, args, fake, name, count, version, platform):
        self.args, self.fake = args, fake
        self.dir = tempfile.mkdtemp(prefix=f"tarvenix-bench-{name}-{count}-")
        self.work = os.path.join(self.dir, "work")
        self.rusage = os.path.join(self.dir, "provider.rusage")
        package = os.path.join(self.dir, "mirror", PROVIDER_SOURCE, version, platform)
        for d in (package, self.work, os.path.join(self.dir, "home")):
            os.makedirs(d)
        shutil.copy(args.wrapper, os.path.join(package, f"terraform-provider-tarvenix_v{version}"))
        with open(os.path.join(self.dir, "cli.tfrc"), "w") as f:
            f.write(f'provider_installation {{\n  filesystem_mirror {{\n    path    = "{self.dir}/mirror"\n'
                    f'    include = ["{PROVIDER_SOURCE}"]\n  }}\n}}\ndisable_checkpoint = true\n')
        _, template = SETS[name]
        with open(os.path.join(self.work, "main.tf"), "w") as f:
            f.write(f'terraform {{\n  required_providers {{\n    tarvenix = {{\n      source  = "tarvenix/tarvenix"\n'
                    f'      version = "{version}"\n    }}\n  }}\n}}\n\n'
                    f'provider "tarvenix" {{\n  token   = "bench-token"\n  account = "act-bench"\n}}\n\n')
            f.write(template % {"count": count})

    def environment(self):
        env = {name: os.environ[name] for name in ("PATH", "TMPDIR") if name in os.environ}
        env.update(HOME=os.path.join(self.dir, "home"), TF_CLI_CONFIG_FILE=os.path.join(self.dir, "cli.tfrc"),
                   CHECKPOINT_DISABLE="1", TF_IN_AUTOMATION="1", TARVENIX_BENCH_PLUGIN=self.args.plugin,
                   TARVENIX_BENCH_RUSAGE=self.rusage)
        env.update(self.fake.env)
        for name in self.fake.unset:
            env.pop(name, None)
        return env

    def terraform(self, *command, want=(0,)):
        """Runs one command; what it cost."""
        if os.path.exists(self.rusage):
            os.remove(self.rusage)
        log = os.path.join(self.dir, f"{command[0]}.out")
        requests_before = self.fake.requests()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        with open(log, "a") as out:
            done = subprocess.run([self.args.cli, *command], cwd=self.work, env=self.environment(),
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if done.returncode not in want:
            fail(f"terraform {' '.join(command)} exited {done.returncode}; see {log}")
        total = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        provider, peak, processes = 0.0, 0, 0
        if os.path.exists(self.rusage):
            with open(self.rusage) as f:
                for line in f:
                    _, user, system, rss, _ = line.split()
                    provider += float(user) + float(system)
                    peak = max(peak, int(rss))
                    processes += 1
        return {"wall": wall, "terraform": total - provider, "provider": provider, "total": total,
                "peak": peak / 1024, "processes": processes, "requests": self.fake.requests() - requests_before,
                "exit": done.returncode}


def report(title, apply, plans, empty, n):
    """One table: the apply, the plans' median, the plans' spread; `empty` is
    the median provider CPU of a plan of no resource (its fixed cost)."""
    def share(s):
        return s["provider"] / s["total"] * 100 if s["total"] > 0 else 0.0

    figures = [  # (what, unit, value of one command, format)
        ("wall time", "s", lambda s: s["wall"], "%.2f"),
        ("Terraform CPU", "s", lambda s: s["terraform"], "%.2f"),
        ("provider CPU", "s", lambda s: s["provider"], "%.3f"),
        ("provider CPU a resource", "ms", lambda s: s["provider"] * 1000 / n, "%.2f"),
        ("provider share of the CPU", "%", share, "%.0f"),
        ("provider peak RSS", "MiB", lambda s: s["peak"], "%.1f"),
        ("provider processes", "", lambda s: s["processes"], "%d"),
        ("API requests", "", lambda s: s["requests"], "%d"),
    ]
    beyond = (statistics.median(p["provider"] for p in plans) - empty) * 1000 / n
    print(f"\n{title}")
    print(f"  {'':<32}{'apply':>10}{'plan':>10}   plans: median of {len(plans)}, min-max")
    for what, unit, value, fmt in figures:
        values = [value(p) for p in plans]
        label = f"{what} ({unit})" if unit else what
        print(f"  {label:<32}{fmt % value(apply):>10}{fmt % statistics.median(values):>10}   "
              f"{fmt % min(values)}-{fmt % max(values)}")
    print(f"  a plan of no resource: provider CPU {empty:.3f} s; beyond it, {beyond:.2f} ms a resource")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (bench/build.sh's)")
    parser.add_argument("--plugin", help="the plugin binary (default: the build's)")
    parser.add_argument("--count", type=int, default=200, help="resources of each set (200)")
    parser.add_argument("--plans", type=int, default=3, help="plans after the apply (3)")
    parser.add_argument("--only", choices=sorted(SETS), action="append", help="one set (default: every set)")
    parser.add_argument("--parallelism", type=int, help="terraform -parallelism (default: Terraform's, 10)")
    parser.add_argument("--keep", action="store_true", help="keep each set's folder (outputs, state)")
    args = parser.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args.plugin = os.path.abspath(args.plugin or os.path.join(args.build, "plugin", "terraform-provider-tarvenix"))
    args.wrapper = os.path.join(args.build, "bench", "rusage_wrapper")
    fake_program = os.path.join(args.build, "bench", "fake_service")
    for path in (args.plugin, args.wrapper, fake_program):
        if not os.access(path, os.X_OK):
            fail(f"{path} is not built")
    args.cli = os.environ.get("TARVENIX_TERRAFORM") or shutil.which("terraform")
    if not args.cli:
        print("no Terraform CLI (TARVENIX_TERRAFORM or terraform on PATH): the whole-run benchmark is skipped")
        return 0
    if not os.access(args.cli, os.X_OK):
        fail(f"the Terraform CLI {args.cli} cannot be run")

    quiet = {"TF_CLI_CONFIG_FILE": "/dev/null", "PATH": os.environ.get("PATH", "")}
    version_text = subprocess.run([args.cli, "version"], env=quiet, capture_output=True, text=True).stdout
    platform = re.search(r"^on (\S+)", version_text, re.M).group(1)
    version = project_version(root)
    flags = ["-input=false", "-no-color"] + ([f"-parallelism={args.parallelism}"] if args.parallelism else [])

    print(f"{version_text.splitlines()[0]}, plugin {args.plugin}")
    print(f"{os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.1f} at the start; fake API on loopback "
          f"through a CONNECT proxy; -parallelism={args.parallelism or 10}")
    fake = FakeService(fake_program)
    try:
        for name in args.only or ["health_checks", "groups"]:
            bare = Run(args, fake, name, 0, version, platform)
            bare.terraform("init", "-input=false", "-no-color")
            empty = statistics.median(bare.terraform("plan", *flags)["provider"] for _ in range(args.plans))
            shutil.rmtree(bare.dir, ignore_errors=True)
            run = Run(args, fake, name, args.count, version, platform)
            run.terraform("init", "-input=false", "-no-color")
            apply = run.terraform("apply", "-auto-approve", *flags)
            plans = [run.terraform("plan", "-detailed-exitcode", *flags, want=(0, 2)) for _ in range(args.plans)]
            report(f"{args.count} {SETS[name][0]}", apply, plans, empty, args.count)
            if any(p["exit"] != 0 for p in plans):
                print(f"  NOTE: a plan after the apply shows changes; see {run.dir}/plan.out")
            if args.keep or any(p["exit"] != 0 for p in plans):
                print(f"  folder kept: {run.dir}")
            else:
                shutil.rmtree(run.dir, ignore_errors=True)
    finally:
        fake.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
