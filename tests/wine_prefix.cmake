# Makes the wine prefix WINE_PREFIX, unless it exists already. WINEPREFIX
# comes from the test's environment.
if(EXISTS ${WINE_PREFIX}/system.reg)
  return()
endif()
execute_process(COMMAND wineboot -i RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${WINE_PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot -i could not make the wine prefix ${WINE_PREFIX} (${result})")
endif()
