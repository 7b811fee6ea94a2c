# Makes a manual page from its scdoc source: fills in the options and commands sections that
# `qw manual` prints (when QW is given), runs scdoc, and keeps the page both as it is and
# compressed as installed (gzip -9n, no name or time stamp inside).
#   cmake -DSOURCE=qw.1.scd -DPAGE=qw.1 -DSCDOC=/usr/bin/scdoc -DGZIP=/usr/bin/gzip [-DQW=qw] -P ManPage.cmake
file(READ "${SOURCE}" text)
if(QW)
  execute_process(COMMAND "${QW}" manual OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${QW} manual failed: ${result}")
  endif()
  string(REPLACE "@QW_COMMAND_SECTIONS@\n" "${sections}" text "${text}")
endif()
file(WRITE "${PAGE}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${PAGE}.scd" OUTPUT_FILE "${PAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
execute_process(COMMAND "${GZIP}" -9n -c "${PAGE}" OUTPUT_FILE "${PAGE}.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${PAGE}")
endif()
