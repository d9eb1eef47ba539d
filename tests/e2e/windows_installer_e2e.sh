#!/usr/bin/env bash
# Installs Quarvane under Wine as a Windows user would, in a prefix of this test's own:
# silently for the user alone, then over that install (an upgrade), then into folders
# of the user's choice (and into another one over that, which takes the earlier copy
# away), then for all users; checks the files, the Start-menu shortcut,
# the Apps & Features entry and the "Open with" entries, the App Paths entries, the
# name "Open with" shows and the user's Path; reads the version records of the setup
# program and of both installed programs; starts the installed window from the Start
# menu's target, and from a folder of the user's choice, and sees it start in the
# Documents folder; opens a program file with the registered ProgID, as Explorer's
# "Open with" does, and reads the window's directory box back; uninstalls each time
# and compares the prefix's files and registry with those from before the install,
# the user's settings apart: the folders the installer made on the way to its own are
# gone, a folder the user had is kept, and the uninstaller's temporary copy is gone,
# with the system's request to delete it at the next start.
#   windows_installer_e2e.sh SETUP_EXE MAKE_PROGRAM_FILE OPEN_WITH_EXE
set -euo pipefail
setup=$(realpath "$1")
make_file=$2
open_with=$3

source "$(dirname "$0")/desktop.sh" wine wineserver winepath winedbg

start_display
start_wine_for_display
drive="$WINEPREFIX/drive_c"
user_dir=$(winepath -u 'C:\users' | sed 's:/*$::')/$(wine cmd /c 'echo %USERNAME%' | tr -d '\r')
settings='HKCU\Software\Quarvane'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarvane'
progid='Software\Classes\Quarvane.ProgramFile'
app_paths='Software\Microsoft\Windows\CurrentVersion\App Paths'
environment='HKCU\Environment'
session_manager='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager'
temp=$(winepath -u "$(wine cmd /c 'echo %TEMP%' | tr -d '\r')" | sed 's:/*$::')

value() {  # KEY NAME: the value's data, or nothing
    wine reg query "$1" ${2:+/v "$2"} 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *${2:-(Default)} *REG_[A-Z_]* *//p" | head -n1
}
# What the prefix holds: every file (without the installer's and uninstaller's own
# temporary copies) and the registry's software keys, for the user and the machine,
# where an installer writes (Wine rewrites its own hardware keys at each start), without
# the user's settings, Wine's own keys and the renames Wine keeps for the next start.
snapshot() {
    (cd "$drive" && find . -path './users/*/Temp/~nsu*.tmp' -prune -o -print | sort) >"$work/$1.files"
    for hive in HKCU HKLM; do
        wine reg export "$hive\Software" "$work/$1.$hive.reg" /y >/dev/null 2>&1
    done
    python3 - "$work/$1" <<'PY'
import sys
base = sys.argv[1]
out = []
for hive in ("HKCU", "HKLM"):
    text = open(f"{base}.{hive}.reg", encoding="utf-16").read().replace("\\\n  ", "")
    key = ""
    for line in text.splitlines():
        if line.startswith("["):
            key = line
        # The user's settings, and Wine's own keys (winedbg keeps its settings there).
        if any(k in key for k in ("\\Software\\Quarvane", "\\Software\\Wine\\", "\\Software\\Wine]")) \
                or "PendingFileRenameOperations" in line:
            continue
        out.append(line)
open(f"{base}.reg", "w").write("\n".join(out))
PY
}
same_as_before() {
    snapshot after
    diff "$work/before.files" "$work/after.files" || fail "$1: files left behind"
    diff "$work/before.reg" "$work/after.reg" || fail "$1: registry entries left behind"
}
install() {
    wine "$setup" /S "$@" || fail "the installer failed: $*"
}
# Whether the process list, read and never empty, holds no process named NAME.
no_process() {  # NAME
    local list
    list=$(winedbg --command 'info proc' 2>/dev/null) && [ -n "$list" ] &&
        ! grep -qiF "'$1'" <<<"$list"
}
# The uninstaller runs from a temporary copy of itself, %TEMP%\~nsu*.tmp\Un.exe, which
# starts itself again under cmd, and returns at once; cmd deletes the copy and its
# folder once the uninstall is over, so it is done when no Un.exe runs and no copy is
# left (else the wait times out). The system is then asked to delete nothing of the
# copy's at the next start, and still everything else it was asked to.
uninstaller_gone() {
    no_process Un.exe && ! compgen -G "$temp/~nsu*.tmp" >/dev/null
}
uninstall() {
    wine "$1\\Uninstall.exe" /S || fail "the uninstaller failed"
    await uninstaller_gone
    local pending
    pending=$(value "$session_manager" PendingFileRenameOperations)
    [[ $pending != *'~nsu'* ]] || fail "the uninstaller's copy is left to the next start: $pending"
    [[ $pending == *'C:\elsewhere\old.tmp'* ]] || fail "the uninstall took another request: $pending"
}
# Fails unless KEY's NAME holds EXPECTED (NAME empty: the default value).
expect_value() {  # KEY NAME EXPECTED
    local found
    found=$(value "$1" "$2")
    [ "$found" = "$3" ] || fail "$1 ${2:-(Default)} is '$found', not '$3'"
}
# The strings of a program's version record, one NAME=VALUE a line, as windres reads
# them from the file.
version_record() {  # EXE
    x86_64-w64-mingw32-windres -J coff -i "$1" -O rc |
        sed -n 's/^ *VALUE "\([A-Za-z]*\)", "\(.*\)"$/\1=\2/p'
}
expect_record() {  # EXE NAME=VALUE...
    local record entry
    record=$(version_record "$1")
    shift
    for entry in "$@"; do
        grep -qxF "$entry" <<<"$record" || fail "no $entry in the version record: $record"
    done
}
# The folders of the user's Path, one a line.
user_path() {
    value "$environment" Path | tr ';' '\n'
}
expect_installed() {  # FOLDER (Unix) ROOT (HKCU or HKLM) START_MENU (Unix)
    local found
    found=$(cd "$1" && ls | xargs)
    [ "$found" = "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt Uninstall.exe quarvane-cli.exe quarvane.exe" ] ||
        fail "$1 holds: $found"
    [ -f "$3/Quarvane.lnk" ] || fail "no Start-menu shortcut in $3"
    local exe key=$2\\$uninstall_key
    exe=$(winepath -w "$1/quarvane.exe")
    expect_value "$key" DisplayName Quarvane
    expect_value "$key" DisplayVersion "$version"
    [ -n "$(value "$key" Publisher)" ] || {
        wine reg query "$key" >&2 || true
        fail "no Publisher in $key"
    }
    expect_value "$key" DisplayIcon "$exe,0"
    expect_value "$key" QuietUninstallString "\"${exe%quarvane.exe}Uninstall.exe\" /S"
    [ -n "$(value "$key" UninstallString)" ] || fail "no UninstallString"
    expect_value "$key" NoModify 0x1
    expect_value "$key" NoRepair 0x1
    [ "$(value "$key" EstimatedSize)" != 0x0 ] || fail "no EstimatedSize"
    expect_value "$2\\$progid\\shell\\open\\command" "" "\"$exe\" \"%1\""
    wine reg query "$2\\Software\\Classes\\.8xp\\OpenWithProgids" /v Quarvane.ProgramFile >/dev/null 2>&1 ||
        fail "no OpenWithProgids entry"
    expect_value "$2\\Software\\Classes\\.8xp" "" ""
    expect_value "$2\\Software\\Classes\\Applications\\quarvane.exe" FriendlyAppName Quarvane
    wine reg query "$2\\Software\\Classes\\Applications\\quarvane.exe\\SupportedTypes" /v .8xp >/dev/null 2>&1 ||
        fail "no SupportedTypes entry"
    for program in quarvane quarvane-cli; do
        expect_value "$2\\$app_paths\\$program.exe" "" "${exe%quarvane.exe}$program.exe"
        expect_value "$2\\$app_paths\\$program.exe" Path "${exe%\\quarvane.exe}"
    done
    wine "$1/quarvane-cli.exe" --version | grep -q "$version" || fail "the installed quarvane-cli does not run"
}
# The directory box of the window that is up, read through the clipboard; the window
# is closed after.
window_shows() {  # TEXT_IN_IT
    local window
    window=$(xdotool search --sync --onlyvisible --name '^TI83\+ Quarvane$' | head -n1)
    [ -n "${manager:-}" ] || { start_window_manager "$window"; manager=1; }
    shown=$(directory_box "$window" "$1")
    # An empty clipboard for the next reading; xclip stays to serve it, so it is one
    # of the processes that the clean-up ends before the X server.
    xclip -selection clipboard -quiet </dev/null >/dev/null 2>&1 &
    pids+=($!)
    xdotool key alt+F4
    await sh -c "! xdotool search --onlyvisible --name '^TI83\\+ Quarvane\$' >/dev/null"
    # The window saves the settings as it closes: its process has ended before the
    # next step reads or writes them.
    await no_process quarvane.exe
}
version=$(basename "$setup" | sed -n 's/^Quarvane-\(.*\)-windows-x64-setup\.exe$/\1/p')
numbers="${version%%.*}, $((10#${version#*.})), 0, 0"

expect_record "$setup" "ProductName=Quarvane" "FileDescription=Quarvane Setup" \
    "ProductVersion=$version" "FileVersion=$version"
resources=$(x86_64-w64-mingw32-windres -J coff -i "$setup" -O rc)
grep -q "PRODUCTVERSION $numbers" <<<"$resources" || fail "the setup program's version numbers are not $numbers"

# Another program's request to delete a file at the next start, which stays.
python3 - "$work/pending.reg" <<'PY'
import sys
data = "\\??\\C:\\elsewhere\\old.tmp\0\0\0".encode("utf-16-le")
open(sys.argv[1], "w", encoding="utf-16").write(
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager]\r\n"
    '"PendingFileRenameOperations"=hex(7):' + ",".join(f"{b:02x}" for b in data) + "\r\n")
PY
wine reg import "$(winepath -w "$work/pending.reg")" >/dev/null 2>&1
[[ $(value "$session_manager" PendingFileRenameOperations) == *'C:\elsewhere\old.tmp'* ]] ||
    fail "no request to delete C:\\elsewhere\\old.tmp at the next start"
snapshot before

# For the user alone, silently, without administrator rights asked for.
local_programs="$user_dir/AppData/Local/Programs/Quarvane"
user_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
# The user's own Path, with a folder of theirs, a variable and a final ";": the
# installer puts its folder at the end, and the uninstaller leaves it as it was.
own_path='C:\mine;%SystemRoot%\tools;'
wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$own_path" /f >/dev/null 2>&1
expect_path_entry() {  # TIMES
    local folder times
    folder=$(winepath -w "$local_programs")
    times=$(user_path | grep -cxF "$folder" || true)
    [ "$times" = "$1" ] || fail "the install folder is $times times in the Path: $(value "$environment" Path)"
}
expect_own_path() {  # WHAT
    [ "$(value "$environment" Path)" = "$own_path" ] || fail "$1: the Path is '$(value "$environment" Path)'"
    [[ $(wine reg query "$environment" /v Path) == *REG_EXPAND_SZ* ]] || fail "$1: the Path changed its type"
}
install
expect_installed "$local_programs" HKCU "$user_menu"
[ -z "$(value "HKLM\\$uninstall_key" DisplayName)" ] || fail "a per-user install wrote HKLM"
expect_path_entry 1
[[ $(value "$environment" Path) == 'C:\mine;%SystemRoot%\tools;;'* ]] || fail "the Path lost its own folders"
expect_record "$local_programs/quarvane.exe" "FileDescription=Quarvane" "ProductName=Quarvane" \
    "ProductVersion=$version" "OriginalFilename=quarvane.exe"
expect_record "$local_programs/quarvane-cli.exe" "FileDescription=Quarvane console" \
    "ProductName=Quarvane" "ProductVersion=$version" "OriginalFilename=quarvane-cli.exe"
grep -q '^Comments=Quarvane repairs' <<<"$(version_record "$local_programs/quarvane.exe")" ||
    fail "the window's version record has no description"
# Started the first time, the installed window is in the user's Documents folder.
wine "$local_programs/quarvane.exe" >>"$work/quarvane.log" 2>&1 &
documents="$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')\\Documents\\"
window_shows Documents
[ "$shown" = "$documents" ] || fail "the installed window starts in '$shown', not '$documents'"

# An upgrade over it keeps the user's settings.
wine reg add "$settings\\Quarvane\\Defaults" /v Directory /d 'C:\calc\' /f >/dev/null 2>&1
install
expect_installed "$local_programs" HKCU "$user_menu"
[ "$(value "$settings\\Quarvane\\Defaults" Directory)" = 'C:\calc\' ] || fail "the upgrade lost the settings"
expect_path_entry 1
uninstall "$(winepath -w "$local_programs")"
[ ! -e "$local_programs" ] || fail "the install folder is left"
[ "$(value "$settings\\Quarvane\\Defaults" Directory)" = 'C:\calc\' ] || fail "the uninstall took the settings"
same_as_before "per-user uninstall"
expect_own_path "per-user uninstall"

# A folder of the user's choice in a folder that is not there yet, which the install
# makes, and the Path left alone; an upgrade goes into the same folder.
[ ! -e "$drive/Tools" ] || fail "C:\\Tools is there before the install"
install /NoPath '/D=C:\Tools\Quarvane'
expect_installed "$drive/Tools/Quarvane" HKCU "$user_menu"
expect_own_path "an install with /NoPath"
install /NoPath
expect_installed "$drive/Tools/Quarvane" HKCU "$user_menu"
# Installed there, the window too starts the first time in the Documents folder.
wine reg delete "$settings" /f >/dev/null 2>&1 || true
wine "$drive/Tools/Quarvane/quarvane.exe" >>"$work/quarvane.log" 2>&1 &
window_shows Documents
[ "$shown" = "$documents" ] || fail "installed with /D=, the window starts in '$shown', not '$documents'"
# Installed again into another folder, the earlier copy goes first, by its own
# uninstaller: its files and the folders its install made, the settings kept; one
# copy is left, whose uninstall then leaves nothing of either.
install /NoPath '/D=C:\Other\Quarvane'
expect_installed "$drive/Other/Quarvane" HKCU "$user_menu"
[ ! -e "$drive/Tools" ] || fail "the earlier install is left: $(find "$drive/Tools")"
[ "$(value "$settings\\Quarvane\\Defaults" Directory)" = "$documents" ] ||
    fail "the install into another folder took the settings"
uninstall 'C:\Other\Quarvane'
[ ! -e "$drive/Other" ] || fail "the uninstall left what the install made: $(find "$drive/Other")"
[ "$(value "$settings\\Quarvane\\Defaults" Directory)" = "$documents" ] ||
    fail "the uninstall from a chosen folder took the settings"
same_as_before "uninstall from a chosen folder"
# A Path too long for the installer to hold with its folder added is left as it is;
# the install goes into a folder it makes in an empty folder of the user's, which the
# uninstall keeps.
own_path="$(printf 'C:\\folder%04d;' $(seq 90))C:\\last"
wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$own_path" /f >/dev/null 2>&1
[ "$(value "$environment" Path)" = "$own_path" ] || fail "the long Path was not set"
mkdir "$drive/Mine"
install '/D=C:\Mine\Apps\Quarvane'
expect_own_path "an install over a long Path"
uninstall 'C:\Mine\Apps\Quarvane'
expect_own_path "an uninstall over a long Path"
[ -d "$drive/Mine" ] && [ -z "$(ls -A "$drive/Mine")" ] ||
    fail "the uninstall did not leave the user's folder as it was: $(find "$drive/Mine")"
rmdir "$drive/Mine"

# For all users (every Wine user is an administrator): Program Files and HKLM, and a
# program file opened through the association opens the window on its folder.
install /AllUsers
program_files="$drive/Program Files/Quarvane"
expect_installed "$program_files" HKLM "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
expect_own_path "an install for all users"
calc="$work/calc files"
mkdir -p "$calc"
"$make_file" "$calc/GAME.8xp" --bad-checksum
wine reg delete "$settings" /f >/dev/null 2>&1 || true
# Wine's own "start" opens only an extension's default program, which the installer
# leaves alone; Explorer's "Open with" runs the ProgID's command.
wine "$open_with" Quarvane.ProgramFile "$(winepath -w "$calc/GAME.8xp")" ||
    fail "the ProgID does not open the file"
folder="$(winepath -w "$calc")\\"
window_shows 'calc files'
[ "$shown" = "$folder" ] || fail "opened with Quarvane, the window shows '$shown'"
uninstall "$(winepath -w "$program_files")"
same_as_before "all-users uninstall"
echo "windows installer end to end: passed"
