" MERVO source files: the compiler matches names without regard to case, so any
" spelling of the extension .mrv is MERVO source.
autocmd BufRead,BufNewFile *.[mM][rR][vV] setfiletype mervo
