#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for SECONDS, one after the other, from its committed seeds
# (bench/fuzz-corpus/<target>/) and the corpus grown by earlier runs (bench/fuzz-work/<target>/corpus/, not
# in git). Prints one summary line per target. Fails when a target found a crash, a sanitizer report, a
# broken check or a hang; the input that did it is kept in bench/fuzz-work/<target>/ and the report is in
# bench/fuzz-work/<target>/last-run.log.
#
#   bench/fuzz.sh SECONDS [TARGET...]     (all targets of tests/fuzz when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: bench/fuzz.sh SECONDS [TARGET...]}
shift

scripts/install-deps
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <build-fuzz/tests/fuzz/fuzz-targets.txt
# Resident memory grows under AddressSanitizer, not in our code: its quarantine (256 MB of freed blocks held
# back to catch late use) and its depot of allocation stacks. fuzz_userlogin, inputs 1,500 to 20,000: 442 to
# 559 MB with ASan's defaults, 35 MB flat without ASan, 43 to 44 MB with neither quarantine nor stacks. A 16 MB
# quarantine, still the frees of many inputs, bounds it: 80 to 100 MB, 125 MB at 54,000 inputs. The rest, under
# 1 KB per input and slowing, is the stack depot; malloc_context_size=0 would stop it but empty the stacks of a
# use-after-free report.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# The targets rewrite Config.ini and the settings store for every input: on tmpfs that costs no disk sync.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }

failed=0
for target in "${targets[@]}"; do
    work=bench/fuzz-work/$target
    mkdir -p "$work/corpus"
    log=$work/last-run.log
    options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$work/")
    [ -f "bench/fuzz-corpus/$target.dict" ] && options+=(-dict="bench/fuzz-corpus/$target.dict")
    status=ok
    start=$SECONDS
    if ! "build-fuzz/tests/fuzz/$target" "${options[@]}" "$work/corpus" "bench/fuzz-corpus/$target" >"$log" 2>&1; then
        status=FAILED
        failed=1
    fi
    took=$((SECONDS - start))
    runs=$(stat number_of_executed_units "$log")
    rate=$(stat average_exec_per_sec "$log")
    cov=$(sed -n 's/.*[[:space:]]cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/\1 \2 \3/p' "$log" | tail -1)
    read -r edges features inputs <<<"${cov:-? ? ?}"
    printf '%-20s %-6s %s runs in %s s, %s exec/s, cov %s, ft %s, corpus %s inputs\n' "$target" "$status" \
        "${runs:-?}" "$took" "${rate:-?}" "$edges" "$features" "$inputs"
    if [ $status = FAILED ]; then
        grep -m1 -E 'ERROR: |runtime error|fuzz check failed' "$log" | sed 's/^/    /' || true
        grep -m1 'Test unit written' "$log" | sed 's/^/    /' || true
    fi
done
exit $failed
