# installheaders.cmake: the framework's headers under include/vantorel/, for every install of it
# (cmake/install.cmake, and the browser build's in cmake/web.cmake): the umbrella header vantorel.h
# beside one header for each layer; no header of the setup program.
install(FILES ${PROJECT_SOURCE_DIR}/vantorel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantorel COMPONENT dev)
foreach(subsystem core input sound menu display files startup)
  install(FILES ${PROJECT_SOURCE_DIR}/${subsystem}/${subsystem}.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantorel/${subsystem} COMPONENT dev)
endforeach()
