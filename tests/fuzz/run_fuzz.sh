#!/usr/bin/env bash
# run_fuzz.sh TARGET SEED_CORPUS SECONDS: every committed entry first (crash inputs of the past
# included), then new inputs for SECONDS, in a scratch corpus so the committed one stays as is.
set -euo pipefail
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$target" -runs=0 "$seeds"
"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$work" "$seeds"
