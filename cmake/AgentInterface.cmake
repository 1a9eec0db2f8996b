# The agents' bus interface and the server's bus names, made from the rows of
# agents/AgentClassTable.h: one interface a class, each with the members in slot order.
#   tervane_agent_classes(TABLE CLASSES_VAR)     the class names, in the table's order
#   tervane_agent_interface(TABLE OUTPUT)        writes the interface file
set(TERVANE_AGENT_CLASS_ROW
    "X\\(([A-Za-z]+), *[A-Za-z]+, *\"[^\"]*\", *(true|false), *(true|false), *\"([^\"]+)\", *\"([^\"]+)\"")
set(TERVANE_AGENT_MEMBER_ROW "X\\(([A-Za-z]+), *(propget|method), *(0x[0-9A-Fa-f]+), *\"([^\"]*)\"\\)")

# The header's rows as one line each: a class row runs over several lines after its "X(".
function(tervane_agent_rows table rows_var)
    file(READ ${table} text)
    string(REGEX REPLACE "\\\\\n" " " text "${text}")
    string(REGEX REPLACE "[ \t]+" " " text "${text}")
    string(REGEX MATCHALL "X\\([^)]*\\)" rows "${text}")
    set(${rows_var} "${rows}" PARENT_SCOPE)
endfunction()

function(tervane_agent_classes table classes_var)
    tervane_agent_rows(${table} rows)
    set(classes "")
    foreach(row IN LISTS rows)
        if(row MATCHES "${TERVANE_AGENT_CLASS_ROW}")
            list(APPEND classes ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(NOT classes)
        message(FATAL_ERROR "No agent classes in ${table}")
    endif()
    set(${classes_var} "${classes}" PARENT_SCOPE)
endfunction()

function(tervane_agent_interface table output)
    tervane_agent_rows(${table} rows)
    set(members "")
    set(interfaces "")
    foreach(row IN LISTS rows)
        if(NOT row MATCHES "${TERVANE_AGENT_MEMBER_ROW}")
            continue()
        endif()
        set(name ${CMAKE_MATCH_1})
        set(xml "    <method name=\"${name}\">\n")
        string(APPEND xml "      <annotation name=\"Tervane.DispatchId\" value=\"${CMAKE_MATCH_3}\"/>\n")
        string(APPEND xml "      <annotation name=\"Tervane.Kind\" value=\"${CMAKE_MATCH_2}\"/>\n")
        string(REPLACE " " ";" arguments "${CMAKE_MATCH_4}")
        foreach(argument IN LISTS arguments)
            string(REPLACE ":" ";" parts "${argument}")
            list(GET parts 0 argName)
            list(GET parts 1 argType)
            list(GET parts 2 argDirection)
            string(APPEND xml
                   "      <arg name=\"${argName}\" type=\"${argType}\" direction=\"${argDirection}\"/>\n")
        endforeach()
        string(APPEND xml "    </method>\n")
        if(name STREQUAL "InternalLoadAccumulator")
            set(accumulator "${xml}")
        else()
            string(APPEND members "${xml}")
        endif()
    endforeach()
    foreach(row IN LISTS rows)
        if(NOT row MATCHES "${TERVANE_AGENT_CLASS_ROW}")
            continue()
        endif()
        set(class ${CMAKE_MATCH_1})
        string(APPEND interfaces "  <interface name=\"Tervane._${class}\">\n"
               "    <annotation name=\"Tervane.TypeLibrary\" value=\"Tervane\"/>\n"
               "    <annotation name=\"Tervane.TypeLibraryId\" value=\"{D304948A-6DE8-4BC3-9A47-E54F0AD64600}\"/>\n"
               "    <annotation name=\"Tervane.TypeLibraryVersion\" value=\"1.0\"/>\n"
               "    <annotation name=\"Tervane.ProgId\" value=\"Tervane.${class}\"/>\n"
               "    <annotation name=\"Tervane.ClassName\" value=\"${class}\"/>\n"
               "    <annotation name=\"Tervane.ClassId\" value=\"${CMAKE_MATCH_4}\"/>\n"
               "    <annotation name=\"Tervane.InterfaceId\" value=\"${CMAKE_MATCH_5}\"/>\n"
               "${members}")
        if(CMAKE_MATCH_3 STREQUAL "true")
            string(APPEND interfaces "${accumulator}")
        endif()
        string(APPEND interfaces "  </interface>\n")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT
"<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"
 \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">
<!-- The agent objects of the Tervane server, one interface per creatable class, with the
     members in slot order. Property gets are methods, so that each raises its own errors.
     An object passed to or returned by an agent is its connection's bus name and its path.
     Every agent object also has Tervane.Unknown, through which its creator lets go of it.
     Made by the build from agents/AgentClassTable.h. -->
<node>
${interfaces}</node>
" @ONLY)
endfunction()
