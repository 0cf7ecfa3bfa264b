#!/usr/bin/env bash
# Completes command lines with the bash completion of quenlor-run, as bash would on TAB, and
# compares the candidates with what the program takes.
#   completion-test.sh COMPLETION_FILE QUENLOR_RUN
set -u
# shellcheck source=/dev/null
source "$1"
program=$(realpath "$2") # the test works in a folder of its own
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
touch run.ckpt run.jsonl
mkdir runs
failed=0

# The candidates for LINE typed after the program name, sorted, one a line.
candidates() {
    COMP_LINE="$program $1"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quenlor_run "$program" >/dev/null 2>&1
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() { # LINE CANDIDATE...
    local line=$1 got want=""
    shift
    got=$(candidates "$line")
    (($# == 0)) || want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line': got [${got//$'\n'/ }], want [${want//$'\n'/ }]"
        failed=1
    fi
}

# Options, from the program's own usage.
expect "--se" --seed --seed-from --self-test
expect "--vers" --version
expect "--trace --wei" --weights
# shellcheck disable=SC2046 # one candidate per word
expect "-" $("$program" --help | sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p')
# File names after the options that take a file, also as --option=FILE.
expect "--resume " run.ckpt run.jsonl runs
expect "--save r" run.ckpt run.jsonl runs
expect "--verify run.j" run.jsonl
expect "--verify=run.j" run.jsonl
expect "--replay=x" 
expect "--study 3 --csv " run.ckpt run.jsonl runs
expect "--study 3 --plot run.c" run.ckpt
# Every file after --report, which takes several; not after an option that takes one value.
expect "--report run.ckpt " run.ckpt run.jsonl runs
expect "--report=run.ckpt run.jsonl r" run.ckpt run.jsonl runs
expect "--report run.ckpt --seed 1 " 
# Setting names after --vary, and nothing for their values.
expect "--study 3 --vary mu" mutation-rate=
expect "--study 3 --vary hidden=" 
# Colour names, the last one of the list.
expect "--colors red,bl" red,Blue
expect "--colors=red,bl" red,Blue
expect "--colors o" Olive
# Nothing where a number goes.
expect "--seed " 
expect "--ticks=" 

# The setting names are exactly those the program knows: it lists them when refusing another.
known=$("$program" --study 1 --vary bogus=1 2>&1 | sed -n 's/.*(one of \([^)]*\)).*/\1/p')
if [[ -z $known ]]; then
    echo "FAIL: quenlor-run no longer lists its settings when refusing --vary bogus=1"
    failed=1
else
    # shellcheck disable=SC2046,SC2086 # the names are words
    expect "--study 3 --vary " $(printf '%s=\n' $known)
fi

[[ $failed == 0 ]] && echo "bash completion of quenlor-run: every case completes as expected"
exit "$failed"
