# cmake -DPROGRAMS="a;b" -P CheckNoWidgets.cmake
# Fails when a program that links only the layers below the user interface
# (core, peripherals, traceability, labels, the station workflow) loads Qt Widgets or Qt Gui.
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${program}")
  endif()
  if(out MATCHES "libQt6(Widgets|Gui)")
    message(FATAL_ERROR "${program} loads ${CMAKE_MATCH_0}")
  endif()
  message(STATUS "${program}: no widgets")
endforeach()
