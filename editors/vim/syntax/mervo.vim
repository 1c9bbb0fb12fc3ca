" Vim syntax file for MERVO source, read as the compiler's scanner reads it.
" A lower-case word is a reserved word by its first three letters, so begin, beg and
" beginning are one word (do, if, of, ge and le have two). A name starts with a
" capital letter or "_". A comment runs from a backslash to the next backslash or to
" the end of the line. "^" takes the next character as it stands.

if exists("b:current_syntax")
  finish
endif

syntax case match

" Each lower-case word and each name is one token, so that nothing is found inside
" them; at the same place the reserved words, defined later, take precedence.
syntax match mervoWord "\l\+"
syntax match mervoName "[A-Z_][A-Za-z0-9_]*"

syntax match mervoStatement   "\%(beg\|end\|exi\|ret\|qui\)\l*"
syntax match mervoConditional "\%(the\|els\|cas\|oth\)\l*"
syntax match mervoConditional "\%(if\|of\)\l\@!"
syntax match mervoRepeat      "\%(loo\|whi\|rep\|unt\|for\)\l*"
syntax match mervoRepeat      "\%(do\)\l\@!"
syntax match mervoType        "\%(int\|rea\|cha\)\l*"
syntax match mervoDeclaration "\%(def\|cod\|ext\|pro\|fun\|fpr\|ffu\|epr\|efu\|lin\)\l*"
" ge, le, get, lsl and lsr are the tokens >=, <=, :=, << and >>.
syntax match mervoOperator    "\%(not\|add\|get\|lsl\|lsr\)\l*"
syntax match mervoOperator    "\%(ge\|le\)\l\@!"
syntax match mervoBoolean     "\%(tru\|fal\)\l*"

" include NAME; the name runs to the ";" on the same line, and may hold comments.
syntax region mervoIncludeFile matchgroup=mervoInclude start="\%(inc\)\l*" end=";\|$" contains=mervoComment keepend

" Integers, reals (a fraction, or an exponent with a capital E), hexadecimal numbers
" after "$"; "_" may follow any digit, the "$", the ".", the "E" and the sign.
syntax match mervoNumber "\d[0-9_]*"
syntax match mervoFloat  "\d[0-9_]*\.[0-9_]*\%(E_*-\=_*+\=_*\d[0-9_]*\)\="
syntax match mervoFloat  "\d[0-9_]*E_*-\=_*+\=_*\d[0-9_]*"
syntax match mervoFloat  "\.[0-9_]*\%(E_*-\=_*+\=_*\d[0-9_]*\)\="
syntax match mervoNumber "\$_*\x[0-9A-Fa-f_]*"

" ^ and any character, a quote or a backslash too, is that character's code.
syntax match mervoCharacter "\^\_."

" Strings in double quotes; packed strings in single quotes, which hold only the
" control characters 7 to 13 and blank to "~".
syntax region mervoString       start=+"+ skip=+\^.+ end=+"+ contains=mervoEscape
syntax region mervoPackedString start=+'+ skip=+\^.+ end=+'+ contains=mervoEscape,mervoUnpackable
syntax match mervoEscape "\^." contained
syntax match mervoUnpackable "[^\x07-\x0d\x20-\x7e]" contained

syntax region mervoComment start="\\" end="\\\|$" contains=@Spell

highlight default link mervoStatement   Statement
highlight default link mervoConditional Conditional
highlight default link mervoRepeat      Repeat
highlight default link mervoType        Type
highlight default link mervoDeclaration StorageClass
highlight default link mervoOperator    Operator
highlight default link mervoBoolean     Boolean
highlight default link mervoInclude     Include
highlight default link mervoIncludeFile String
highlight default link mervoNumber      Number
highlight default link mervoFloat       Float
highlight default link mervoCharacter   Character
highlight default link mervoString      String
highlight default link mervoPackedString String
highlight default link mervoEscape      SpecialChar
highlight default link mervoUnpackable  Error
highlight default link mervoComment     Comment

let b:current_syntax = "mervo"
