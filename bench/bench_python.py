"""Automation calls from Python, and the start-up of a Python host.

    TESSEL_BUILD_DIR=build python3 bench/bench_python.py

Prints, each the median of five runs:
  calls/s of a method without arguments (GetControlWidth), with the attribute
  looked up on every call as a script writes it, and through a bound method;
  calls/s of a property read and a method with two string arguments;
  the wall time of `python3 -c "import tessel; tessel.Host(headless=True)"`;
then the Python widgets' figures (bench_python_widgets.py).
"""
from __future__ import annotations

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "bindings", "python"))
os.environ.setdefault("TESSEL_BUILD_DIR", os.path.join(SOURCE, "build"))

import tessel  # noqa: E402

RUNS = 5


def rate(loop, n: int) -> float:
    rates = []
    for _ in range(RUNS):
        start = time.perf_counter()
        loop(n)
        rates.append(n / (time.perf_counter() - start))
    return statistics.median(rates)


def main() -> None:
    with tessel.Host(headless=True, quiet=True) as host:
        c = host.control(width=200, height=40)
        c.StartForm("Main")
        c.GetControlWidth()
        c.BackColor
        c.SetButtonTag("x", "y")

        def by_name(n: int) -> None:
            for _ in range(n):
                c.GetControlWidth()

        def bound(n: int) -> None:
            f = c.GetControlWidth
            for _ in range(n):
                f()

        def property_read(n: int) -> None:
            for _ in range(n):
                c.BackColor

        def two_strings(n: int) -> None:
            for _ in range(n):
                c.SetButtonTag("Play", "tag")

        n = 200_000
        print(f"python_method_no_args_calls_per_s_median     {rate(by_name, n):12.0f}")
        print(f"python_bound_method_no_args_calls_per_s_median {rate(bound, n):10.0f}")
        print(f"python_property_get_calls_per_s_median       {rate(property_read, n):12.0f}")
        print(f"python_method_two_strings_calls_per_s_median {rate(two_strings, n // 2):12.0f}")

    command = [sys.executable, "-c", "import tessel; tessel.Host(headless=True)"]
    env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "bindings", "python"))
    subprocess.run(command, env=env, check=True)  # warm the file cache
    times = []
    for _ in range(RUNS * 2):
        start = time.perf_counter()
        subprocess.run(command, env=env, check=True)
        times.append(time.perf_counter() - start)
    print(f"python_import_and_host_startup_ms_median     {statistics.median(times) * 1000:12.1f}")
    # The widgets, each toolkit in a process of its own.
    subprocess.run([sys.executable, os.path.join(HERE, "bench_python_widgets.py")], check=False)


if __name__ == "__main__":
    main()
