#!/usr/bin/env bash
# Drives tunovo-cli's completions as the shells would: bash's completion function on a few command
# lines, fish's own completer, and zsh loading its function.
# Usage: check-completions.sh <bash file> <zsh file> <fish file>
set -euo pipefail

bash_file=$(realpath "$1")
zsh_file=$(realpath "$2")
fish_file=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files"
mkdir music 'with space' 
touch a.lrc B.LRC notes.txt music/c.lrc

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok:   $*"
}

# The completions bash offers for the words given, the last being the word under the cursor, as
# sorted lines, then "[filenames]" when they are to be shown as file names. compopt works only
# while bash completes, so a stand-in records what it is asked.
bash_complete() {
    bash --norc -c '
        compopt() { [[ $* == "-o filenames" ]] && filenames=1; }
        source "$1"
        shift
        COMP_WORDS=(tunovo-cli "$@")
        COMP_CWORD=$#
        _tunovo_cli
        ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort
        [[ -z ${filenames:-} ]] || echo "[filenames]"' bash "$bash_file" "$@"
}

expect_bash() {
    local expected=$1
    shift
    local got
    got=$(bash_complete "$@" | paste -sd ' ')
    [ "$got" = "$expected" ] && pass "bash: tunovo-cli $* -> $expected" \
        || fail "bash: tunovo-cli $*: expected '$expected', got '$got'"
}

expect_bash "--encoding --eol" --e
expect_bash "--window-tags" --wi
expect_bash "crlf lf" --eol ""
expect_bash "crlf" --eol c
expect_bash "crlf lf" --eol = ""
expect_bash "--eol=crlf --eol=lf" --eol=
expect_bash "gb18030 gbk" --encoding gb
expect_bash "big5 big5-hkscs" --from-encoding b
# Folders only for -o, also at the end of a group of short options.
expect_bash "music with space [filenames]" -o ""
expect_bash "music with space [filenames]" -rfo ""
expect_bash "--output-dir=music [filenames]" --output-dir=m
# Any file for --phrases; lyrics files and folders for paths.
expect_bash "B.LRC a.lrc music notes.txt with space [filenames]" --phrases ""
expect_bash "B.LRC a.lrc music with space [filenames]" -r ""
expect_bash "music/c.lrc [filenames]" music/
expect_bash "" -j ""
# After --, a word starting with "-" is a path too.
expect_bash "[filenames]" -- -
expect_bash "--recursive" --recursive --rec

if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" && pass "zsh: the file parses" || fail "zsh: the file does not parse"
    # The file is a function body, loaded as zsh loads completion functions from fpath.
    if zsh -f -c "fpath=($(dirname "$zsh_file") \$fpath); autoload -Uz compinit; compinit -u -D;
            autoload +X -Uz $(basename "$zsh_file")" >"$work/zsh.log" 2>&1 \
        && [ ! -s "$work/zsh.log" ]; then
        pass "zsh: loads"
    else
        fail "zsh: does not load: $(cat "$work/zsh.log")"
    fi
else
    fail "zsh is not installed"
fi

if command -v fish >/dev/null; then
    fish -n "$fish_file" && pass "fish: the file parses" || fail "fish: the file does not parse"
    fish_complete() {
        fish --no-config -c "source '$fish_file'; complete -C '$1'" 2>&1 | cut -f1 | sort | paste -sd ' '
    }
    expect_fish() {
        local got
        got=$(fish_complete "$2")
        [ "$got" = "$1" ] && pass "fish: $2 -> $1" || fail "fish: '$2': expected '$1', got '$got'"
    }
    expect_fish "crlf lf" "tunovo-cli --eol "
    expect_fish "--window-tags" "tunovo-cli --wi"
    expect_fish "B.LRC a.lrc music/ with space/" "tunovo-cli "
    expect_fish "music/ with space/" "tunovo-cli -o "
    expect_fish "music/" "tunovo-cli mus"
    expect_fish "music/c.lrc" "tunovo-cli music/"
    expect_fish "B.LRC a.lrc music/ notes.txt with space/" "tunovo-cli --phrases "
else
    fail "fish is not installed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
