# Gives every line of FILE Windows's line end, CR LF, whatever it had.
#   cmake -DFILE=PATH -P crlf.cmake
file(READ "${FILE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${FILE}" "${text}")
