# Installs the build into a throwaway prefix, stripped as a shop's copy may be, puts the updater's
# test beside the installed programs and runs its installed-layout case there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --strip
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
file(COPY "${TEST}" DESTINATION "${PREFIX}/bin")
get_filename_component(name "${TEST}" NAME)
set(ENV{KELVORA_TEST_INSTALLED_BIN} "${PREFIX}/bin")
execute_process(COMMAND "${PREFIX}/bin/${name}" installedLayout
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT result EQUAL 0 OR NOT out MATCHES "PASS   : TestUpdater::installedLayout")
  message(FATAL_ERROR "installed-layout update failed:\n${out}")
endif()
