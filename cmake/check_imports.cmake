# Fails the build when the executable imports a DLL at start other than the
# allowed ones: a function missing from cmake/delayload/*.def would otherwise
# be linked from the toolchain's ordinary import library without a word.
# Fails it too when a static constructor is linked in: the launcher starts
# without the C runtime's start-up, so nothing would run it.
#   cmake -DOBJDUMP=... -DNM=... -DEXE=... -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the imports of ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
foreach(entry ${names})
  string(REPLACE "DLL Name: " "" dll "${entry}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt)\\.dll$")
    file(REMOVE ${EXE})   # or the next build would take it as up to date
    message(FATAL_ERROR "${EXE} imports ${dll} at start; add the function to cmake/delayload/ "
                        "(objdump -p shows which)")
  endif()
endforeach()

# The linker's constructor list is its two 8-byte markers alone when empty.
execute_process(COMMAND ${NM} ${EXE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed OR NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] __CTOR_LIST__\n"
   OR NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] __DTOR_LIST__\n")
  file(REMOVE ${EXE})
  message(FATAL_ERROR "cannot find the constructor list of ${EXE}")
endif()
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __CTOR_LIST__\n" ctors "${symbols}")
set(ctors ${CMAKE_MATCH_1})
string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __DTOR_LIST__\n" dtors "${symbols}")
set(dtors ${CMAKE_MATCH_1})
math(EXPR ctor_bytes "0x${dtors} - 0x${ctors}")
if(NOT ctor_bytes EQUAL 16)
  file(REMOVE ${EXE})
  message(FATAL_ERROR "${EXE} has static constructors, which its own entry point never runs "
                      "(nm -C shows them between __CTOR_LIST__ and __DTOR_LIST__)")
endif()
