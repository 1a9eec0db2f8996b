# Writes the pseudo-language "PIG" from an English string table: every text bracketed,
# lengthened and with accented vowels, placeholders kept, so that a window shows at a glance
# any text that did not come from a language library.
#   cmake -DINPUT=ENU/124000.rc -DOUTPUT=PIG/124000.rc -P MakePseudo.cmake
file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(result "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([ ]+[0-9]+, \")(.*)(\")$")
        set(head "${CMAKE_MATCH_1}")
        set(text "${CMAKE_MATCH_2}")
        foreach(pair "a;á" "e;é" "i;í" "o;ó" "u;ú" "A;Á" "E;É" "I;Í" "O;Ó" "U;Ú")
            list(GET pair 0 plain)
            list(GET pair 1 accented)
            string(REPLACE "${plain}" "${accented}" text "${text}")
        endforeach()
        string(LENGTH "${CMAKE_MATCH_2}" length)
        math(EXPR padding "${length} / 3 + 1")
        string(REPEAT "~" ${padding} tilde)
        string(APPEND result "${head}[${text} ${tilde}]\"\n")
    else()
        string(APPEND result "${line}\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${result}")
