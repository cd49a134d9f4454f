#!/usr/bin/env bash
# Installs Tunovo into a temporary prefix and builds its Debian package in a temporary folder,
# then checks that a desktop finds the program, its entry, its icons and the lyrics file type.
# Usage: check-install.sh <build dir> <version>
set -euo pipefail

build=$(realpath "$1")
version=$2
icon_sizes=(16 22 24 32 48 64 128 256)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok:   $*"
}

# Staged through DESTDIR, so a rule with an absolute destination lands in the stage, not on the
# machine, and shows up as a file outside the prefix.
stage=$work/stage
prefix=$work/prefix
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install"; exit 1; }
root=$stage$prefix

outside=$(cd "$stage" && find . \( -type f -o -type l \) -not -path ".$prefix/*")
[ -z "$outside" ] && pass "nothing installed outside the prefix" \
    || fail "installed outside the prefix: $outside"

[ -x "$root/bin/tunovo" ] && pass "bin/tunovo" || fail "bin/tunovo missing or not executable"
[ -x "$root/bin/tunovo-cli" ] && pass "bin/tunovo-cli" || fail "bin/tunovo-cli missing or not executable"
"$root/bin/tunovo-cli" --version | grep -qx "tunovo-cli $version" && pass "tunovo-cli --version" \
    || fail "tunovo-cli --version does not say $version"
for program in tunovo tunovo-cli; do
    if readelf -d "$root/bin/$program" | grep NEEDED | grep -q opencc; then
        fail "bin/$program links libopencc"
    else
        pass "bin/$program does not link libopencc"
    fi
done
# The installed program converts with the tables built into it: 头发 is 頭髮 only through
# OpenCC's dictionaries or Tunovo's, 你发如雪 is 你髮如雪 only through Tunovo's.
converted=$(printf '[00:01]你发如雪\n' | LC_ALL=C.UTF-8 "$root/bin/tunovo-cli" -q -t --eol lf -)
[ "$converted" = "你髮如雪" ] && pass "the installed tunovo-cli converts with Tunovo's phrases" \
    || fail "the installed tunovo-cli converts 你发如雪 to '$converted'"
for page in tunovo tunovo-cli; do
    man_page=$root/share/man/man1/$page.1.gz
    gzip -t "$man_page" 2>/dev/null && pass "share/man/man1/$page.1.gz" \
        || fail "share/man/man1/$page.1.gz missing or not gzip"
    man_warnings=$(zcat "$man_page" | groff -ww -z -man 2>&1 || true)
    [ -z "$man_warnings" ] && pass "$page(1) renders without warnings" \
        || fail "$page(1) warnings: $man_warnings"
    zcat "$man_page" | head -1 | grep -q "\"Tunovo $version\"" && pass "$page(1) says version $version" \
        || fail "$page(1) does not say version $version: $(zcat "$man_page" | head -1)"
done

completions=(share/bash-completion/completions/tunovo-cli share/zsh/vendor-completions/_tunovo-cli
    share/fish/vendor_completions.d/tunovo-cli.fish)
for file in "${completions[@]}"; do
    [ -s "$root/$file" ] && pass "$file" || fail "$file missing"
done
bash "$(dirname "$0")/check-completions.sh" "${completions[@]/#/$root/}" >"$work/completions.log" \
    && pass "installed completions work" || fail "installed completions: $(grep FAIL "$work/completions.log")"

metainfo=share/metainfo/org.example.tunovo.metainfo.xml
[ -s "$root/$metainfo" ] && pass "$metainfo" || fail "$metainfo missing"
# --no-net: the package test runs offline; the URLs are checked for their form only.
appstreamcli validate --pedantic --no-net "$root/$metainfo" >"$work/appstream.log" 2>&1 \
    && pass "appstreamcli validate --pedantic" || fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$root/$metainfo" && pass "metainfo release $version" \
    || fail "metainfo lacks release $version"
for file in share/doc/tunovo/copyright share/doc/tunovo/changelog.gz; do
    [ -s "$root/$file" ] && pass "$file" || fail "$file missing"
done
zcat "$root/share/doc/tunovo/changelog.gz" | head -1 | grep -q "^tunovo ($version) " \
    && pass "changelog's latest entry is $version" || fail "changelog's latest entry is not $version"
for file in share/applications/tunovo.desktop share/mime/packages/tunovo.xml \
    share/icons/hicolor/scalable/apps/tunovo.svg; do
    [ -s "$root/$file" ] && pass "$file" || fail "$file missing"
done
for size in "${icon_sizes[@]}"; do
    png=share/icons/hicolor/${size}x${size}/apps/tunovo.png
    file -b "$root/$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," \
        && pass "$png" || fail "$png missing or not a ${size}x${size} PNG"
done
xmllint --noout "$root/share/icons/hicolor/scalable/apps/tunovo.svg" \
    && pass "SVG icon is well-formed" || fail "SVG icon is not well-formed XML"

desktop=$root/share/applications/tunovo.desktop
desktop-file-validate "$desktop" && pass "desktop-file-validate" || fail "desktop-file-validate"
entry() { awk -v key="$1" 'index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$desktop"; }
[ "$(entry Exec)" = "tunovo %f" ] && pass "Exec" || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = tunovo ] && pass "Icon" || fail "Icon is '$(entry Icon)'"
for key in 'Name[zh_CN]' 'Name[zh_TW]' 'Comment[zh_CN]' 'Comment[zh_TW]'; do
    [ -n "$(entry "$key")" ] && pass "$key" || fail "$key missing"
done

# The type database a desktop reads is compiled from the packages; compile ours on its own.
mime=$root/share/mime
xmllint --noout "$mime/packages/tunovo.xml" && pass "MIME package is well-formed" \
    || fail "MIME package is not well-formed XML"
# It exits 0 even on a package it cannot parse, so any message counts as a failure.
XDG_DATA_DIRS=$root/share update-mime-database "$mime" >"$work/mime.log" 2>&1
[ ! -s "$work/mime.log" ] && pass "update-mime-database" \
    || fail "update-mime-database: $(cat "$work/mime.log")"
grep -qx '50:application/x-lrc:\*\.lrc' "$mime/globs2" 2>/dev/null \
    && pass "*.lrc maps to application/x-lrc" || fail "*.lrc does not map to application/x-lrc"
grep -qx 'application/x-lrc text/plain' "$mime/subclasses" 2>/dev/null \
    && pass "application/x-lrc is a kind of text/plain" || fail "application/x-lrc is not text/plain"

update-desktop-database "$root/share/applications" || fail "update-desktop-database"
grep -qx 'application/x-lrc=tunovo.desktop;' "$root/share/applications/mimeinfo.cache" \
    && pass "the entry opens application/x-lrc" || fail "mimeinfo.cache does not list the entry"

cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack -G DEB"; exit 1; }
deb=$(find "$work/deb" -maxdepth 1 -name "tunovo_${version}_*.deb")
[ -f "$deb" ] || { fail "no tunovo_${version}_*.deb in $(ls "$work/deb")"; exit 1; }
pass "built $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tunovo ] && pass "Package" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "Version" || fail "Version is '$(field Version)'"
[ "$(field Section)" = sound ] && pass "Section" || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Tunovo project <tunovo@example.org>" ] && pass "Maintainer" \
    || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libuchardet0 libtag1v5; do
    grep -qx "$package" <<<"$depends" && pass "Depends on $package" \
        || fail "Depends lacks $package: $(field Depends)"
done
# OpenCC is needed to build the conversion tables, not to run the programs.
if grep -q opencc <<<"$depends"; then
    fail "Depends names OpenCC: $(field Depends)"
else
    pass "Depends names no OpenCC package"
fi
field Depends | tr ',' '\n' | grep -qx ' *fonts-arphic-uming | fonts-noto-cjk' \
    && pass "Depends on a Song-style CJK font" || fail "Depends lacks the CJK font: $(field Depends)"
recommends=$(field Recommends | tr -d ' ' | tr ',' '\n')
for package in qt6-translations-l10n; do
    grep -qx "$package" <<<"$recommends" && pass "Recommends $package" \
        || fail "Recommends lacks $package: $(field Recommends)"
done

dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
outside=$(grep -v '^\./usr/' "$work/contents" | grep -vx '\./' || true)
[ -z "$outside" ] && pass "package files all under /usr" || fail "package files outside /usr: $outside"
for file in ./usr/bin/tunovo ./usr/bin/tunovo-cli ./usr/share/man/man1/tunovo-cli.1.gz \
    ./usr/share/man/man1/tunovo.1.gz ./usr/share/applications/tunovo.desktop \
    "${completions[@]/#/./usr/}" ./usr/$metainfo ./usr/share/doc/tunovo/copyright \
    ./usr/share/doc/tunovo/changelog.gz \
    ./usr/share/mime/packages/tunovo.xml ./usr/share/icons/hicolor/scalable/apps/tunovo.svg; do
    grep -qx "$file" "$work/contents" && pass "package holds $file" || fail "package lacks $file"
done
grep -q '^\./usr/share/tunovo' "$work/contents" \
    && fail "package holds data under share/tunovo, which nothing reads" \
    || pass "package holds no data folder: the conversion tables are in the programs"
for size in "${icon_sizes[@]}"; do
    file=./usr/share/icons/hicolor/${size}x${size}/apps/tunovo.png
    grep -qx "$file" "$work/contents" && pass "package holds $file" || fail "package lacks $file"
done
# The caches are rebuilt by the triggers of the packages that own them; a script of ours would
# run them a second time.
mkdir "$work/control"
dpkg-deb --control "$deb" "$work/control"
if grep -Elqs 'update-(desktop|mime)-database|gtk-update-icon-cache' \
    "$work"/control/{preinst,postinst,prerm,postrm}; then
    fail "maintainer scripts refresh caches that triggers already refresh"
else
    pass "no maintainer script duplicates the triggers"
fi

# As a software centre reads the installed package: the metadata with its desktop entry.
dpkg-deb -x "$deb" "$work/unpacked"
appstreamcli validate-tree --pedantic --no-net "$work/unpacked" >"$work/appstream-tree.log" 2>&1 \
    && pass "appstreamcli validate-tree --pedantic" \
    || fail "appstreamcli validate-tree: $(cat "$work/appstream-tree.log")"

# Debian's own checks, every tag shown (errors, warnings, information and pedantic ones): any tag
# fails the test. Without overrides, so that nothing is hidden.
# Its one remark that is not a tag, when run as root (as CI does), is left out.
lintian_status=0
lintian --display-info --pedantic --no-override --tag-display-limit 0 "$deb" >"$work/lintian.raw" 2>&1 \
    || lintian_status=$?
grep -vx 'running with root privileges is not recommended!' "$work/lintian.raw" \
    >"$work/lintian.log" || true
if [ "$lintian_status" -ne 0 ] || [ -s "$work/lintian.log" ]; then
    fail "lintian (exit $lintian_status): $(cat "$work/lintian.log")"
else
    pass "lintian prints nothing"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
