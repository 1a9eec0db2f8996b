# Copies a UTF-8 help topic as plain ASCII, every other character a numeric character reference
# ("ü" becomes "&#252;"): a help viewer then shows it right whatever character set it assumes
# for the help file's language. Fails on a character the table below does not know.
#   cmake -DINPUT=DEU/units.html -DOUTPUT=work/units.html -P AsciiTopic.cmake
file(READ "${INPUT}" text)
foreach(pair "Ä;196" "Ö;214" "Ü;220" "ß;223" "ä;228" "ö;246" "ü;252" "é;233" "è;232" "à;224"
             "ç;231" "–;8211" "—;8212" "‘;8216" "’;8217" "„;8222" "“;8220" "”;8221" "…;8230"
             "×;215" "±;177" "°;176" "µ;181")
    list(GET pair 0 character)
    list(GET pair 1 code)
    string(REPLACE "${character}" "&#${code};" text "${text}")
endforeach()
string(REGEX MATCH "[^\t\n\r -~]" stray "${text}")
if(stray)
    message(FATAL_ERROR "${INPUT}: a character AsciiTopic.cmake does not know")
endif()
file(WRITE "${OUTPUT}" "${text}")
