#!/bin/sh
# The long run of every fuzz program: each for SECONDS (default 1200), JOBS at a time (default
# 5, a core each), from its committed seeds and a corpus kept between runs in BUILD/fuzz/long/.
# Prints how far each one got and the inputs that broke an invariant or crashed it (saved as
# BUILD/fuzz/long/crash-NAME-*, to be run again with `BUILD/fuzz/NAME FILE`).
#   fuzz/long_run.sh [SECONDS] [BUILD] [JOBS]      (BUILD: a -DKWZ_FUZZ=ON build, built)
set -u
seconds=${1:-1200}
build=$(cd "${2:-build-sanitize}" && pwd)
jobs=${3:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
long=$build/fuzz/long
programs="appform_keys reqform_keys key_script key_decoder screen_source tune_source"

for p in $programs; do
  if [ ! -x "$build/fuzz/$p" ]; then
    echo "no $build/fuzz/$p: configure with -DKWZ_FUZZ=ON (clang) and build first"
    exit 1
  fi
  mkdir -p "$long/corpus-$p"
done

echo "fuzzing $programs for $seconds s each, $jobs at a time; logs in $long"
touch "$long/.started"
# The programs' key streams take up to 400 keys; the parsers keep libFuzzer's own length.
# shellcheck disable=SC2016
printf '%s\n' $programs | xargs -P "$jobs" -I{} sh -c '
  case {} in *_keys) len=-max_len=800 ;; *) len= ;; esac
  "$0/fuzz/{}" -max_total_time="$1" -rss_limit_mb=2048 -print_final_stats=1 $len \
    -artifact_prefix="$2/crash-{}-" "$2/corpus-{}" "$3/fuzz/corpus/{}" > "$2/{}.log" 2>&1
  exit 0' "$build" "$seconds" "$long" "$src"

status=0
for p in $programs; do
  reached=$(grep -E "^#[0-9]+" "$long/$p.log" | tail -1 | sed 's/ *MS:.*//')
  echo "$p: $reached"
  for crash in $(find "$long" -maxdepth 1 -name "crash-$p-*" -newer "$long/.started"); do
    echo "  broke on $crash"
    status=1
  done
done
exit "$status"
