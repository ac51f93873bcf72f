#!/bin/sh
# Runs a command in a private mount namespace. Where the machine allows none (it
# takes root), says why and exits 77, which the test registers as skipped.
probe=$(mktemp -d) || exit 1
if ! reason=$(unshare --mount --propagation private mount -t tmpfs e2e-probe "$probe" 2>&1); then
  rmdir "$probe"
  echo "Skipped: no private mount namespace here: ${reason:-unshare failed}"
  exit 77
fi
rmdir "$probe"
exec unshare --mount --propagation private "$@"
