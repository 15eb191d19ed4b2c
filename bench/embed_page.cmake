# Writes the bytes of IN as a C++ array into the header OUT.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "#pragma once\n// Generated from ui/index.html.\n"
     "inline constexpr unsigned char kStartPage[] = {${bytes}};\n")
