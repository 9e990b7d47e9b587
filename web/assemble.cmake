# Puts the worker's script, the module and the example deck into the page,
# each as the text of a script element the page does not run itself. Set
# TEMPLATE, WORKER, MODULE, EXAMPLE and OUTPUT with -D.
cmake_minimum_required(VERSION 3.20)
file(READ ${TEMPLATE} page)
file(READ ${WORKER} worker)
file(READ ${MODULE} module)
file(READ ${EXAMPLE} example)
foreach(part worker module example)
  # The text of a script element ends at the first "</script"; "<!--"
  # changes how the rest is read.
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</script" close)
  string(FIND "${lower}" "<!--" comment)
  if(NOT close EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "the ${part} script cannot stand inside the page as it is")
  endif()
endforeach()
string(REPLACE "/*@WORKER@*/" "${worker}" page "${page}")
string(REPLACE "/*@MODULE@*/" "${module}" page "${page}")
string(REPLACE "/*@EXAMPLE@*/" "${example}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
