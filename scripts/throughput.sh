#!/usr/bin/env bash
# Builds the throughput benchmark (Release, no sanitizers) and runs it: about 30 s,
# through socat pty pairs; it prints its figures and the targets.
set -euo pipefail
bench=$("$(dirname "$0")/bench-build.sh" throughput_bench)
exec "$bench"
