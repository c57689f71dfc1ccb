# System libraries that a start of the program does not touch are loaded when first called, not
# before main: under Wine loading the file dialogs' library alone brings in the printing system and
# costs seconds. What uses them (file dialogs, web requests, the DirectSound driver, OpenGL, MIDI
# ports) calls them only from the UI thread or a worker, never first from the audio or MIDI path (a
# MIDI input binds all of the multimedia library's functions before it opens).
#
# A library loaded this way stays until the process ends, also when a host unloads Norvane.dll: a
# host that reloads the module does not load the multimedia library and its drivers again each time,
# and one that never opens a MIDI port never loads them through the module.
#
# GNU ld cannot write a delay-import table, so programs that delay loading are linked by lld (through
# a specs file naming it as the linker). lld delays only imports that come from short-form import
# libraries: those are made here from mingw-w64's own import libraries, export for export.
set(NORVANE_DELAY_LOADED comdlg32 wininet dsound opengl32 winmm)

find_program(NORVANE_LLD NAMES ld.lld ld.lld-14)
find_program(NORVANE_LLD_LINK NAMES lld-link lld-link-14)
if(NOT NORVANE_LLD OR NOT NORVANE_LLD_LINK)
    message(FATAL_ERROR "ld.lld and lld-link not found: run scripts/setup")
endif()
if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
endif()

set(NORVANE_DELAY_DIR ${CMAKE_BINARY_DIR}/delayload)
file(MAKE_DIRECTORY ${NORVANE_DELAY_DIR})
file(WRITE ${NORVANE_DELAY_DIR}/lld.specs "*linker:\n${NORVANE_LLD}\n\n")

add_library(norvane_delay_load INTERFACE)
target_link_options(norvane_delay_load INTERFACE -specs=${NORVANE_DELAY_DIR}/lld.specs)
foreach(name ${NORVANE_DELAY_LOADED})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
        OUTPUT_VARIABLE gnu_lib OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${gnu_lib}
        OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(short_lib ${NORVANE_DELAY_DIR}/lib${name}.a)
    if(${gnu_lib} IS_NEWER_THAN ${short_lib})
        execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${gnu_lib}
            OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "[^\n]+" symbols "${symbols}")
        set(imports)
        set(thunks)
        foreach(line ${symbols})
            if(line MATCHES " I __imp_(.+)$")
                list(APPEND imports ${CMAKE_MATCH_1})
            elseif(line MATCHES " T (.+)$")
                list(APPEND thunks ${CMAKE_MATCH_1})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES imports)
        # An export without a call thunk is data: it is bound at load time, never delayed.
        set(def "LIBRARY ${dll}\nEXPORTS\n")
        foreach(import ${imports})
            if(import IN_LIST thunks)
                string(APPEND def "${import}\n")
            else()
                string(APPEND def "${import} DATA\n")
            endif()
        endforeach()
        file(WRITE ${NORVANE_DELAY_DIR}/${name}.def "${def}")
        execute_process(COMMAND ${NORVANE_LLD_LINK} /machine:x64 /def:${NORVANE_DELAY_DIR}/${name}.def
            /out:${NORVANE_DELAY_DIR}/${dll} /implib:${short_lib}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Given among the flags, before any library: the first archive that defines an import wins.
    target_link_options(norvane_delay_load INTERFACE ${short_lib} LINKER:--delayload=${dll})
endforeach()
