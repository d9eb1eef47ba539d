#!/usr/bin/env bash
# Installs the two Debian packages on a bare Debian 12 root (mmdebstrap, minbase) as a
# user would, with apt: quarvane-cli alone pulls no Qt, runs and finds its catalogs,
# quarvane beside it, and a purge of both leaves none of their files. Given the single
# package of 1.00, it installs that and then the pair over it, with dpkg either package
# first and with apt, and checks that the console program and its manual page now
# belong to quarvane-cli.
# Needs root (for chroot) and Debian's archive. Writes its cases to XML (JUnit), a
# skipped case with its reason.
#   debian_packages_e2e.sh XML CLI_DEB WINDOW_DEB [OLD_DEB | --no-upgrade REASON]
set -uo pipefail
xml=$1
cli=$(realpath "$2")
window=$(realpath "$3")
old= no_upgrade="no package of 1.00 was given"
if [ "${4:-}" = --no-upgrade ]; then
    no_upgrade=$5
elif [ -n "${4:-}" ]; then
    old=$(realpath "$4")
fi
version=$(dpkg-deb -f "$cli" Version)

command -v mmdebstrap >/dev/null || { echo "SKIP: mmdebstrap is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -r -- "$work" || exit 1' EXIT
cases=()

fail() { echo "FAIL: $*" >&2; return 1; }
# Runs a command inside ROOT, with a plain environment.
in_root() {  # ROOT COMMAND...
    local root=$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}
apt_install() {  # ROOT DEB...
    local root=$1 deb names=()
    shift
    for deb in "$@"; do
        cp "$deb" "$root/tmp/"
        names+=("/tmp/$(basename "$deb")")
    done
    in_root "$root" apt-get install -y -q --no-install-recommends "${names[@]}" >>"$work/apt.log" 2>&1 ||
        { tail -n 20 "$work/apt.log"; fail "apt-get install $*"; }
}
installed_version() {  # ROOT PACKAGE
    in_root "$1" dpkg-query -W -f='${Status} ${Version}' "$2" 2>/dev/null
}
# Both packages of this version installed and configured, the console program theirs.
expect_pair() {  # ROOT
    local package owner
    for package in quarvane-cli quarvane; do
        [ "$(installed_version "$1" $package)" = "install ok installed $version" ] ||
            fail "$package is '$(installed_version "$1" $package)', not $version"
    done
    [ -z "$(in_root "$1" dpkg --audit)" ] || fail "dpkg --audit: $(in_root "$1" dpkg --audit)"
    for path in /usr/bin/quarvane-cli /usr/share/man/man1/quarvane-cli.1.gz; do
        owner=$(in_root "$1" dpkg -S "$path" | cut -d: -f1)
        [ "$owner" = quarvane-cli ] || fail "$path belongs to '$owner'"
    done
    [[ $(in_root "$1" quarvane-cli --version) == *"$version"* ]] || fail "quarvane-cli does not run"
    [[ $(in_root "$1" ldd /usr/bin/quarvane) != *"not found"* ]] || fail "the window lacks libraries"
}

install_purge() {
    local root=$work/root
    apt_install "$root" "$cli"
    [[ $(in_root "$root" dpkg-query -W -f='${Package} ${Status}\n' 'libqt6*' 2>/dev/null) != *" installed"* ]] ||
        fail "quarvane-cli pulled Qt"
    [[ $(in_root "$root" quarvane-cli --version) == *"$version"* ]] || fail "quarvane-cli does not run"
    [ -f "$root/usr/share/man/man1/quarvane-cli.1.gz" ] || fail "no manual page"
    # The catalogs both programs use come with it, where the program looks for them.
    [[ $(in_root "$root" env LANG=C.UTF-8 LANGUAGE=fr quarvane-cli --help) == *"répare"* ]] ||
        fail "quarvane-cli finds no French catalog"
    apt_install "$root" "$window"
    expect_pair "$root"
    in_root "$root" apt-get purge -y -q quarvane quarvane-cli >>"$work/apt.log" 2>&1 ||
        fail "apt-get purge"
    local left
    left=$(cd "$root" && find usr etc -name '*quarvane*' -o -name '*ti83plus*')
    [ -z "$left" ] || fail "left after the purge: $left"
}
# 1.00 installed, then the pair over it by COMMAND, given the two packages in /tmp.
upgrade() {  # COMMAND...
    [ -n "$old" ] || { echo "SKIP: $no_upgrade"; return 77; }
    local root=$work/upgrade
    rm -rf "$root" && cp -a "$work/root" "$root"
    apt_install "$root" "$old"
    [ "$(installed_version "$root" quarvane)" = "install ok installed 1.00" ] || fail "1.00 is not installed"
    rm "$root/tmp/${old##*/}"
    cp "$cli" "$window" "$root/tmp/"
    in_root "$root" "$@" >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log"; fail "$*"; }
    expect_pair "$root"
}
# quarvane-cli takes the files over from quarvane 1.00, which it breaks: dpkg
# deconfigures that first, as apt has it do.
upgrade_cli_first() {
    upgrade dpkg -i --auto-deconfigure "/tmp/${cli##*/}" "/tmp/${window##*/}"
}
upgrade_window_first() {
    upgrade dpkg -i "/tmp/${window##*/}" "/tmp/${cli##*/}"
}
# As a user types it: apt orders the two itself.
upgrade_with_apt() {
    upgrade sh -c 'apt-get install -y -q --no-install-recommends /tmp/quarvane*.deb'
}

# Each case stops at its first failing command; a case that skips says why in a line
# "SKIP: REASON".
declare -A reasons
run_case() {
    echo "-- $1" >&2
    (
        set -e
        "$1"
    ) 2>&1 | tee "$work/case.log" >&2
    local status=${PIPESTATUS[0]}
    cases+=("$1 $status")
    reasons[$1]=$(sed -n 's/^SKIP: //p' "$work/case.log" | head -n 1)
}

# No service that a package brings is started in the root (policy-rc.d says no).
mmdebstrap --quiet --variant=minbase bookworm "$work/root" &&
    printf '#!/bin/sh\nexit 101\n' >"$work/root/usr/sbin/policy-rc.d" &&
    chmod +x "$work/root/usr/sbin/policy-rc.d" &&
    in_root "$work/root" apt-get update -q >"$work/apt.log" 2>&1 || {
    echo "FAIL: no bare root"
    exit 1
}
run_case install_purge
run_case upgrade_cli_first
run_case upgrade_window_first
run_case upgrade_with_apt

failed=0
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"debian_packages\" tests=\"${#cases[@]}\">"
    for entry in "${cases[@]}"; do
        name=${entry% *}
        status=${entry##* }
        case $status in
        0) echo "  <testcase name=\"$name\"/>" ;;
        77) echo "  <testcase name=\"$name\"><skipped><![CDATA[${reasons[$name]}]]></skipped></testcase>" ;;
        *) echo "  <testcase name=\"$name\"><failure/></testcase>"; failed=1 ;;
        esac
    done
    echo "</testsuite>"
} >"$xml"
[ $failed -eq 0 ] && echo "debian packages end to end: passed"
exit $failed
