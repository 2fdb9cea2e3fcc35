# cmake -DNM=<nm> -DMODULE=<library> -P CheckExports.cmake
# Fails unless the library's dynamic symbol table defines exactly the host's
# three entry points.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT names)
if(NOT names STREQUAL "DBSync;Ex_F_PesagemDIF;LibExit")
  message(FATAL_ERROR "${MODULE} exports: ${names}")
endif()
message(STATUS "exports: ${names}")
