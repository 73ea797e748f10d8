# Script mode: turns the bytes of IN into a C array SYMBOL in OUT (NUL-terminated; the size
# excludes the NUL).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "/* Generated from ${IN}. */\n"
    "const unsigned char ${SYMBOL}[] = {\n${bytes}0x00};\n"
    "const unsigned long ${SYMBOL}_size = ${size}UL;\n")
