# bash completion for pemvora, the Pemvora meter's command-line tools.

# The port numbers the monitor knows now, as `pemvora ports` lists them.
_pemvora_port_numbers() {
    "$1" ports 2>/dev/null | while read -r number _; do
        [[ $number == [0-9]* ]] && printf '%s\n' "$number"
    done
}

_pemvora() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]:-}
    local program=${COMP_WORDS[0]} command="" i
    COMPREPLY=()
    # The first word that is not an option names the command.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then
            command=${COMP_WORDS[i]}
            break
        fi
    done
    # Bash splits --port=3 into "--port", "=", "3": the option is the word before the "=".
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "decode log sim plot ports export screenshot click-point help
            --help --version" -- "$cur")
        return
    fi

    local options
    case $command in
        decode) options="--help --version" ;;
        log) options="--port --device --record --stopwatch --reconnect --log-dir --summary --for
            --start-when --stop-when --keep-logging --resume --alarm --alarm-exec --alarm-arg
            --settings --mqtt --mqtt-id --no-discovery
            --discovery-prefix --mqtt-cafile
            --mqtt-password-file --help --version" ;;
        sim) options="--port --scenario --replay --for --help --version" ;;
        plot) options="--output --size --from --to --date --help --version" ;;
        export) options="--from --to --date --help --version" ;;
        ports) options="--json --help --version" ;;
        screenshot) options="--rect --every --help --version" ;;
        click-point) options="--help --version" ;;
        help)
            mapfile -t COMPREPLY < <(compgen -W "decode log sim plot ports export screenshot click-point" \
                -- "$cur")
            return
            ;;
        *) return ;;
    esac

    # The value of the option before the cursor.
    case $command:$prev in
        log:--port | log:-p)
            mapfile -t COMPREPLY < <(compgen -W "$(_pemvora_port_numbers "$program")" -- "$cur")
            return
            ;;
        log:--device | log:-d)
            mapfile -t COMPREPLY < <(compgen -f -- "${cur:-/dev/}")
            return
            ;;
        log:--log-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        log:--alarm-exec)
            mapfile -t COMPREPLY < <(compgen -c -- "$cur")
            return
            ;;
        log:--summary | log:--settings | log:--mqtt-cafile | log:--mqtt-password-file | sim:--replay | plot:--output | plot:-o)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        sim:--scenario)
            mapfile -t COMPREPLY < <(compgen -W "steady ramp noise silence overload garbled discharge" -- "$cur")
            return
            ;;
        *:--port | *:-p | *:--for | *:--start-when | *:--stop-when | *:--alarm | *:--alarm-arg | \
            *:--mqtt | *:--mqtt-id | \
            *:--discovery-prefix | *:--size | *:--from | *:--to | *:--date | *:--rect | *:--every)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    # The arguments: daily logs for the readers, any file for the others.
    case $command in
        plot | export)
            mapfile -t COMPREPLY < <(compgen -f -X '!*.[cC][sS][vV]' -- "$cur"; compgen -d -- "$cur")
            ;;
        decode | screenshot)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
    esac
}

complete -o filenames -F _pemvora pemvora
