# Runs at install time: the menu entries name the programs by the prefix actually installed to,
# which `cmake --install --prefix` may choose after the build.
function(kv_install_desktop_entry template program)
  set(dir "${CMAKE_INSTALL_PREFIX}/bin")
  # Inside a quoted Exec these characters would need escaping rules that menus disagree on.
  if(dir MATCHES "[\"`$\\\\]")
    message(FATAL_ERROR "The install prefix may not contain \", `, $ or \\: ${CMAKE_INSTALL_PREFIX}")
  endif()
  set(KV_EXEC "\"${dir}/${program}\"")
  get_filename_component(name "${template}" NAME_WE)
  configure_file("${template}" "${KV_DESKTOP_WORK}/${name}.desktop" @ONLY)
  file(INSTALL "${KV_DESKTOP_WORK}/${name}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
endfunction()
