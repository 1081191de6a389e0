# Fails the build when the executable imports a DLL at start other than the
# allowed ones: a function missing from cmake/delayload/*.def would otherwise
# be linked from the toolchain's ordinary import library without a word.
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

