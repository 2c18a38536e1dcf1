#!/usr/bin/env bash
# The Debian package, built from this build tree with CPack into a scratch folder: its name,
# the files it holds, its dependencies, lintian's verdict, and systemd's on the service unit;
# its programs stripped, with their debug information in the package pemvora-dbgsym.
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "$0")/debug_symbols.sh"

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb="$scratch/pemvora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch")"
dbgsym="$scratch/pemvora-dbgsym_${version}_$(dpkg --print-architecture).deb"
[ -f "$dbgsym" ] || fail "no $(basename "$dbgsym") among: $(ls "$scratch")"

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
for file in \
    /usr/bin/pemvora /usr/bin/pemvora-meter \
    /usr/share/applications/pemvora-meter.desktop \
    /usr/share/icons/hicolor/16x16/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/32x32/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/48x48/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/64x64/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/128x128/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/256x256/apps/pemvora-meter.png \
    /usr/share/icons/hicolor/scalable/apps/pemvora-meter.svg \
    /usr/share/metainfo/io.github.pemvora.Meter.metainfo.xml \
    /usr/lib/systemd/system/pemvora-log@.service \
    /usr/share/man/man1/pemvora.1.gz /usr/share/man/man1/pemvora-meter.1.gz \
    /usr/share/bash-completion/completions/pemvora \
    /usr/share/doc/pemvora/pemvora.conf.example \
    /usr/share/doc/pemvora/copyright /usr/share/doc/pemvora/changelog.gz \
    /usr/share/pemvora/fonts/PemvoraSansCJKSC-Bold.otf /usr/share/pemvora/fonts/PemvoraSerifCJKSC-Bold.otf \
    /usr/share/pemvora/fonts/PemvoraSansMonoCJKSC-Regular.otf /usr/share/pemvora/fonts/OFL.txt; do
    grep -qxF "$file" "$scratch/contents" || fail "the package lacks $file"
done

depends=$(dpkg-deb --field "$deb" Depends)
for dependency in fonts-noto-cjk libmosquitto1 libqt6serialport6 libqt6widgets6 libc6; do
    [[ ", $depends," == *", $dependency"[\ ,]* ]] || fail "Depends lacks $dependency: $depends"
done
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version is not $version"

# lintian finds no error and no warning, and no hardening flag missing (those are info tags).
lintian --allow-root --fail-on error,warning -I "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian"; }
! grep -E '^[EW]: |hardening-' "$scratch/lintian.log" || fail "lintian: $(cat "$scratch/lintian.log")"
lintian --allow-root --fail-on error,warning -I "$dbgsym" >"$scratch/lintian-dbgsym.log" 2>&1 ||
    { cat "$scratch/lintian-dbgsym.log" >&2; fail "lintian on the dbgsym package"; }
! grep -E '^[EW]: ' "$scratch/lintian-dbgsym.log" || fail "lintian: $(cat "$scratch/lintian-dbgsym.log")"
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[a-z]+\>$ && "$maintainer" != *.example\> ]] ||
    fail "Maintainer is no project address: $maintainer"

# The maintainer scripts as dpkg runs them, on a machine that runs systemd with instance 1 of
# the logger enabled: in a mount namespace of the test's own, /run/systemd/system and
# /etc/systemd/system are scratch folders, and systemctl and deb-systemd-invoke are stubs that
# note what they are asked.
control="$scratch/control"
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "the package has no $script"
done
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    stubs="$scratch/stubs"
    mkdir "$stubs"
    for stub in systemctl deb-systemd-invoke deb-systemd-helper; do
        printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$stub" "$scratch/calls" >"$stubs/$stub"
        chmod +x "$stubs/$stub"
    done
    # shellcheck disable=SC2016 # expanded by the inner shell
    PATH="$stubs:$PATH" unshare --mount --propagation private -- sh -ec '
        control=$1 calls=$2
        mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system
        mount -t tmpfs tmpfs /etc/systemd/system
        mkdir /etc/systemd/system/multi-user.target.wants
        ln -s /usr/lib/systemd/system/pemvora-log@.service \
            /etc/systemd/system/multi-user.target.wants/pemvora-log@1.service
        for step in "postinst configure" "postinst configure 0.9.0" "prerm remove" \
            "postrm remove"; do
            echo "-- $step" >>"$calls"
            set -- $step
            script=$1
            shift
            "$control/$script" "$@"
        done
        echo "-- no systemd running" >>"$calls"
        rmdir /run/systemd/system
        "$control/prerm" remove
        "$control/postrm" remove' sh "$control" "$scratch/calls" 2>"$scratch/scripts.err" ||
        { cat "$scratch/scripts.err" >&2; fail "a maintainer script failed"; }
    asked=$(cat "$scratch/calls")
    expected="-- postinst configure
systemctl --system daemon-reload
-- postinst configure 0.9.0
systemctl --system daemon-reload
deb-systemd-invoke try-restart pemvora-log@*.service
-- prerm remove
deb-systemd-invoke stop pemvora-log@*.service
deb-systemd-helper disable pemvora-log@1.service
-- postrm remove
systemctl --system daemon-reload
-- no systemd running
deb-systemd-helper disable pemvora-log@1.service"
    [ "$asked" = "$expected" ] || fail "the maintainer scripts asked:
$asked
instead of:
$expected"
fi

# The package unpacked.
tree="$scratch/tree"
dpkg-deb -x "$deb" "$tree"

# The programs are stripped, and the dbgsym package, which needs this very version of the
# package, holds their debug information where gdb looks for it by build ID; the package
# itself holds none.
[ "$(dpkg-deb --field "$dbgsym" Depends)" = "pemvora (= $version)" ] ||
    fail "pemvora-dbgsym depends on $(dpkg-deb --field "$dbgsym" Depends)"
[ "$(dpkg-deb --field "$dbgsym" Section)" = debug ] || fail "pemvora-dbgsym is not in section debug"
[ ! -e "$tree/usr/lib/debug" ] || fail "the package holds /usr/lib/debug"
symbols="$scratch/symbols"
dpkg-deb -x "$dbgsym" "$symbols"
for program in pemvora pemvora-meter; do
    elf_debug_beside "$tree/usr/bin/$program" "$symbols/usr/lib/debug"
done
mapfile -t debug_files < <(find "$symbols" -type f | sort)
[ "${#debug_files[@]}" -eq 2 ] ||
    fail "pemvora-dbgsym holds other files than the two programs' symbols: ${debug_files[*]}"
echo "sizes:"
print_sizes "$tree/usr/bin/pemvora" "$tree/usr/bin/pemvora-meter" "$deb" "${debug_files[@]}" "$dbgsym"

# What software centres read: the AppStream metadata (checked without the network, so its
# screenshot's address is not fetched), naming this version as its latest release, and the
# icons at the sizes their names say.
metainfo="$tree/usr/share/metainfo/io.github.pemvora.Meter.metainfo.xml"
appstreamcli validate --no-net --no-color "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's first release is not $version"
for size in 16 32 48 64 128 256; do
    [[ "$(file -b "$tree/usr/share/icons/hicolor/${size}x$size/apps/pemvora-meter.png")" == *"$size x $size"* ]] ||
        fail "the ${size}x$size icon is $(file -b "$tree/usr/share/icons/hicolor/${size}x$size/apps/pemvora-meter.png")"
done
grep -q 'viewBox="0 0 64 64"' "$tree/usr/share/icons/hicolor/scalable/apps/pemvora-meter.svg" ||
    fail "the scalable icon is no square SVG"

# The desktop entry as desktop-file-validate reads it: no error, no hint.
desktop="$tree/usr/share/applications/pemvora-meter.desktop"
desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 && [ ! -s "$scratch/desktop.log" ] ||
    { cat "$scratch/desktop.log" >&2; fail "desktop-file-validate"; }

# The manual pages as man shows them: no warnings from groff, the right program named.
for page in pemvora pemvora-meter; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/usr/share/man/man1/$page.1.gz" 2>"$scratch/man.err")
    [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man warns about $page.1"; }
    [[ "$text" =~ NAME[[:space:]]+$page[[:space:]]+-[[:space:]] ]] || fail "$page.1 does not name $page"
    # In the C locale man writes ASCII: the window's Chinese captions become their English
    # meaning, not empty quotes.
    ascii=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$tree/usr/share/man/man1/$page.1.gz" 2>"$scratch/man.err")
    [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man warns about $page.1 in the C locale"; }
    [[ "$ascii" != *'""'* && "$ascii" != *'()'* ]] || fail "$page.1 loses text in the C locale"
    # man justifies its lines, so the caption's two words may stand further apart.
    [[ "$(tr -s ' \n' '  ' <<<"$ascii")" == *'"Open port"'* ]] ||
        fail "$page.1 names no Open port button in the C locale"
done
[ "$(lexgrog "$tree/usr/share/man/man1/pemvora.1.gz" | cut -d'"' -f2)" = \
    "pemvora - tools for the Pemvora voltage, current and power panel meter" ] ||
    fail "lexgrog cannot read pemvora.1's NAME"

# systemd checks the unit, the program it starts (which must exist) and its manual page: the
# packaged unit with its /usr paths pointed into the unpacked tree.
unit="$tree/usr/lib/systemd/system/pemvora-log@.service"
grep -q '^ExecStart=/usr/bin/pemvora log --port %i ' "$unit" || fail "ExecStart: $(grep ExecStart "$unit")"
sed "s|=/usr/bin/|=$tree/usr/bin/|" "$unit" >"$scratch/pemvora-log@.service"
MANPATH="$tree/usr/share/man" SYSTEMD_LOG_LEVEL=notice \
    systemd-analyze verify "$scratch/pemvora-log@.service" >"$scratch/verify.log" 2>&1 ||
    { cat "$scratch/verify.log" >&2; fail "systemd-analyze verify"; }
[ ! -s "$scratch/verify.log" ] || { cat "$scratch/verify.log" >&2; fail "systemd-analyze verify warns"; }
echo "package $(basename "$deb"): contents, dependencies, lintian, manual pages and unit fine"
