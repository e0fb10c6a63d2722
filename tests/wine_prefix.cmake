# SPDX-License-Identifier: MIT
# Gets this build's wine prefix ready for the tests, or stops it after them.
# cmake -DWINE_PREFIX=<dir> -DACTION=start|stop -P wine_prefix.cmake, with
# WINEPREFIX (and WINEDEBUG) in the environment.
#
# start: makes the prefix once, then keeps its server and services running.
# Started by the first program of a test instead, they would hold that test's
# output pipes open until they end, and every run would wait for them. With
# -p 60 the server ends a minute after the last program if stop never comes.
# Their standard streams are /dev/null: nothing may hold the caller's.
set(quiet INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(ACTION STREQUAL "stop")
  execute_process(COMMAND wineserver -k ${quiet})
  return()
endif()

if(NOT EXISTS ${WINE_PREFIX}/system.reg)
  execute_process(COMMAND wineboot -i RESULT_VARIABLE result ${quiet})
  # Waits until the registry is written.
  execute_process(COMMAND wineserver -w ${quiet})
  if(NOT result EQUAL 0 OR NOT EXISTS ${WINE_PREFIX}/system.reg)
    message(FATAL_ERROR "wineboot -i could not make the wine prefix ${WINE_PREFIX} (${result})")
  endif()
endif()
# Fails harmlessly when the server already runs.
execute_process(COMMAND wineserver -p 60 ${quiet})
execute_process(COMMAND wineboot RESULT_VARIABLE result ${quiet})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot could not start the services of ${WINE_PREFIX} (${result})")
endif()
