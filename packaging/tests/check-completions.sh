#!/usr/bin/env bash
# Drives tunovo-cli's completions as the shells would: bash's completion function, zsh's line
# editor in a pseudo-terminal and fish's own completer, on a few command lines each.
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
touch a.lrc B.LRC notes.txt music/c.lrc song.mp3 Live.FLAC cover.jpg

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
# Any file for --phrases; lyrics files, songs and folders for paths.
expect_bash "B.LRC Live.FLAC a.lrc cover.jpg music notes.txt song.mp3 with space [filenames]" \
    --phrases ""
expect_bash "B.LRC Live.FLAC a.lrc music song.mp3 with space [filenames]" -r ""
expect_bash "song.mp3 [filenames]" --audio -r s
expect_bash "music/c.lrc [filenames]" music/
expect_bash "" -j ""
# After --, a word starting with "-" is a path too.
expect_bash "[filenames]" -- -
expect_bash "--recursive" --recursive --rec

# zsh completes only in its line editor: an interactive zsh in a pseudo-terminal gets the line and
# a tab, and what the terminal then shows is read back.
cat >"$work/zsh-drive" <<'EOF_ZSH'
# Usage: zsh -f zsh-drive COMPLETIONS_FOLDER WORK_FOLDER COMMAND_LINE WORD_TO_WAIT_FOR
zmodload zsh/zpty
# Reads what the terminal shows until it matches the pattern, or fails after 30 seconds.
read_until() {
    local chunk tries=0
    while [[ $all != $~1 ]]; do
        if zpty -r -t z chunk; then all+=$chunk; else sleep 0.1; fi
        ((++tries < 300)) || { print -r -- "$all"; exit 1; }
    done
}
all=
zpty z 'zsh -f -i'
# The quotes keep the prompt's text out of the echoed command, so only the prompt matches.
zpty -w -n z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; cd ${(q)2}; PS1='REA''DY> '"$'\r'
read_until '*READY> *'
all=
zpty -w -n z "$3"$'\t'
read_until "*${(b)4}*"
# Ctrl-U clears the line; then a marker that only the command's output spells whole.
zpty -w -n z $'\x15'"echo DO''NE"$'\r'
read_until $'*DONE\r*'
print -r -- "$all"
zpty -d z
EOF_ZSH

# The completions zsh shows for a command line must hold every word of the first list and none of
# the second.
expect_zsh() {
    local line=$1 wanted=$2 unwanted=$3 shown word ok=1
    shown=$(timeout 60 zsh -f "$work/zsh-drive" "$(dirname "$zsh_file")" "$work/files" "$line" \
        "${wanted%% *}" 2>&1 | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r\a\b') || ok=0
    for word in $wanted; do grep -qF -- "$word" <<<"$shown" || ok=0; done
    for word in $unwanted; do grep -qF -- "$word" <<<"$shown" && ok=0; done
    [ $ok = 1 ] && pass "zsh: '$line' shows $wanted" \
        || fail "zsh: '$line': wanted '$wanted', not '$unwanted'; shown: $shown"
}

if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" && pass "zsh: the file parses" || fail "zsh: the file does not parse"
    expect_zsh "tunovo-cli --e" "--encoding --eol" "--bom"
    expect_zsh "tunovo-cli --eol " "crlf lf" "a.lrc"
    expect_zsh "tunovo-cli -o " "music/ with" "a.lrc"
    # Options that cannot be combined with one given are not offered.
    expect_zsh "tunovo-cli --stdout --" "--encoding --eol" "--output-dir --in-place"
    expect_zsh "tunovo-cli -s -" "--convert-kana" "--traditional"
    expect_zsh "tunovo-cli " "a.lrc B.LRC song.mp3 Live.FLAC music/" "notes.txt cover.jpg"
    # The description's brackets and colons come through as written.
    expect_zsh "tunovo-cli --" "removes: [mm:ss] and" "all-tags"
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
    expect_fish "B.LRC Live.FLAC a.lrc music/ song.mp3 with space/" "tunovo-cli "
    expect_fish "music/ with space/" "tunovo-cli -o "
    expect_fish "music/" "tunovo-cli mus"
    expect_fish "music/c.lrc" "tunovo-cli music/"
    expect_fish "B.LRC Live.FLAC a.lrc cover.jpg music/ notes.txt song.mp3 with space/" \
        "tunovo-cli --phrases "
else
    fail "fish is not installed"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
