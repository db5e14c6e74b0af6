# bash completion for quillara-cli
_quillara_cli() {
    local cur prev words cword
    _init_completion || return

    local command=${words[1]}
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'translate model languages ocr step agent --help --version' -- "$cur"))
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
                    local codes
                    codes=$("${words[0]}" languages 2>/dev/null | cut -f1 -d' ')
                    COMPREPLY=($(compgen -W "$codes" -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--from --to --me --partner --batch --model --verbose --help' -- "$cur"))
            fi
            ;;
        ocr)
            case $prev in
                --lang)
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--lang --help' -- "$cur"))
            else
                _filedir '@(png|jpg|jpeg|bmp|tif|tiff|gif|webp|pnm)'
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
