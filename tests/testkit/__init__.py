"""What the Python tests and benchmarks share: virtual displays, child processes, the
fake machine with its virtual adapter, the program's session and what its window shows,
and the sandbox that keeps Wine off the machine's serial devices. On the tests' path
as the package testkit (CMake and the benchmark scripts set PYTHONPATH to tests/)."""
