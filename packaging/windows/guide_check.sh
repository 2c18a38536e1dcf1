# shellcheck shell=bash
# Checks the guide as shipped, for the Windows package tests (which define fail()).

# fail unless GUIDE is SOURCE as Notepad reads it best: a UTF-8 byte order mark, then each line
# of SOURCE ended by CR LF; plain text with no Markdown markup and no line of 80 characters or
# more; and saying what a Windows user needs.
check_guide() {
    local guide=$1 source=$2 what=$3 text line number=0
    cmp -s "$guide" <(printf '\xef\xbb\xbf' && sed 's/$/\r/' "$source") ||
        fail "$what is not GUIDE.txt with a byte order mark and CR LF line ends"
    # Every LF follows a CR, and every CR comes before an LF.
    [ "$(tr -cd '\n' <"$guide" | wc -c)" -eq "$(grep -c $'\r$' "$guide")" ] ||
        fail "$what has a line that does not end in CR LF"
    local crs lfs
    crs=$(tr -cd '\r' <"$guide" | wc -c)
    lfs=$(tr -cd '\n' <"$guide" | wc -c)
    [ "$crs" -eq "$lfs" ] || fail "$what has $crs CRs for $lfs LFs"
    text=$(tail -c +4 "$guide" | tr -d '\r')
    ! grep -nE '^[[:space:]]*#|`|\*\*|\]\(|^[[:space:]]*[-*] \[' <<<"$text" ||
        fail "$what has Markdown markup (the lines above)"
    while IFS= read -r line; do
        number=$((number + 1))
        ((${#line} < 80)) || fail "$what: line $number has ${#line} characters"
    done < <(LC_ALL=C.UTF-8 cat <<<"$text")
    local needed
    for needed in 'Ports (COM & LPT)' '打开串口' '保存记录数据为' 'Documents\Pemvora' \
        '936 : Chinese Simplified (GBK)' 'Data > From Text/CSV' '%APPDATA%\pemvora\pemvora.conf' \
        'reconnect=' 'start-when=' 'stop-when=' 'resume=' 'PowerShell' \
        'pemvora.exe log -p 7 --record' 'pemvora.exe decode COM7' 'UNINSTALLING'; do
        grep -qF -- "$needed" <<<"$text" || fail "$what does not say '$needed'"
    done
}
