# Writes IN to OUT as Notepad reads plain text best: CR LF line ends, after a UTF-8 byte order
# mark (the guide is kept with LF in the repository). Usage: cmake -DIN=... -DOUT=... -P crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
