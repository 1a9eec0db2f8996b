# Writes the English string table of block 125000 from ErrorTexts.h, where the English of the
# readers' and writers' errors is declared beside their names.
#   cmake -DINPUT=ErrorTexts.h -DOUTPUT=ENU/125000.rc -P MakeErrorTexts.cmake
file(READ "${INPUT}" content)
# A ";" would cut a CMake list: it stands aside until the table is written.
string(REPLACE ";" "<semicolon>" content "${content}")
string(REGEX MATCHALL "X\\(k[A-Za-z0-9]+, [0-9]+, \"([^\"\\\\]|\\\\.)*\"\\)" entries "${content}")
set(result "#pragma code_page(65001)\nLANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\n")
foreach(entry IN LISTS entries)
    string(REGEX MATCH "^X\\(k[A-Za-z0-9]+, ([0-9]+), \"(.*)\"\\)$" parts "${entry}")
    set(id "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    if(text MATCHES "\\\\[^\"]")
        message(FATAL_ERROR "Only \\\" may be escaped in an error text: ${text}")
    endif()
    # The string table doubles a quote where C escapes it.
    string(REPLACE "\\\"" "\"\"" text "${text}")
    string(APPEND result "    ${id}, \"${text}\"\n")
endforeach()
string(APPEND result "END\n")
string(REPLACE "<semicolon>" ";" result "${result}")
file(WRITE "${OUTPUT}" "${result}")
