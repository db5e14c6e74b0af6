# bash completion for quillara-cli
_quillara_cli() {
    local cur prev words cword
    _init_completion || return

    local command=${words[1]}
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'translate model step --help' -- "$cur"))
        return
    fi
    case $command in
        translate)
            case $prev in
                --model)
                    _filedir gguf
                    return
                    ;;
                --from | --to | --me | --partner)
                    COMPREPLY=($(compgen -W 'ko ja en zh-hans zh-hant es fr de it pt ru vi th id' -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--from --to --me --partner --batch --model --verbose' -- "$cur"))
            fi
            ;;
        model)
            ((cword == 2)) && COMPREPLY=($(compgen -W 'status path download' -- "$cur"))
            ;;
        step)
            [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--list' -- "$cur"))
            ;;
    esac
}
complete -F _quillara_cli quillara-cli
