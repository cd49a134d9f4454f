#!/usr/bin/env bash
# Installs what Tunovo needs to build, run and test on Debian 12. Does nothing when all is there.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev qt6-qpa-plugins qt6-translations-l10n
    # the conversion tables are made from OpenCC's dictionaries at build time; opencc_dict compiles
    # ours, and the tests compare with the opencc tool
    libopencc-dev libopencc-data opencc
    libuchardet-dev
    libtag1-dev # the lyrics inside audio files
    fonts-arphic-uming fonts-dejavu-core
)
if [ "${1:-run}" = test ]; then
    packages+=(xvfb xauth xdotool libxcb1-dev desktop-file-utils dpkg-dev file libxml2-utils
        shared-mime-info
        # the fuzz targets: clang with libFuzzer and the sanitizers' run time; the format check
        clang libclang-rt-14-dev clang-format
        # system messages in Big5 and GB18030 locales, made by the tests with localedef
        locales libc-l10n
        # the man page check
        groff-base
        # the package test: Debian's checks, AppStream metadata, the shells of the completions
        lintian appstream zsh fish
        # the test that no output is renamed over before its bytes are synced
        strace
        # the test that writes to a FAT image, where one can be mounted
        dosfstools)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
