# Runs GENERATOR and fails unless what it prints is byte for byte the file COMMITTED:
#   cmake -DGENERATOR=... -DCOMMITTED=... -DOUTPUT=... -P RegeneratedMatches.cmake
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} prints (see ${OUTPUT}): "
    "regenerate it with its target and commit the result")
endif()
