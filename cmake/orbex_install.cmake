# `cmake --install`: the exported headers, liborbex.so with its version links, the static
# library liborbex.a, a CMake package (find_package(orbex) gives orbex::orbex; with
# COMPONENTS static also orbex::orbex_static) and pkg-config files (orbex, orbex-static).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS orbex EXPORT orbexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The static library has an export set of its own: its dependencies are looked for only
# by a host that asks for it.
install(TARGETS orbex_static EXPORT orbexStaticTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/orbex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The programming-sequence schema and its generated header: a host builds its messages
# with the classes liborbex.so exports (`#include "orbex/programming_sequence.pb.h"`,
# linking protobuf as well) and never compiles the schema itself. The header is
# generated, so it is installed from the build tree next to the exported interface.
install(FILES ${ORBEX_SHARED_PROTO_HEADER} ${PROJECT_SOURCE_DIR}/orbex/frame_mgr/programming_sequence.proto
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbex)

set(ORBEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orbex)
install(EXPORT orbexTargets NAMESPACE orbex:: DESTINATION ${ORBEX_CMAKE_DIR})
install(EXPORT orbexStaticTargets NAMESPACE orbex:: DESTINATION ${ORBEX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/orbexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/orbexConfig.cmake INSTALL_DESTINATION ${ORBEX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orbexConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orbexConfig.cmake ${PROJECT_BINARY_DIR}/orbexConfigVersion.cmake
        DESTINATION ${ORBEX_CMAKE_DIR})

# The libraries that liborbex.a calls (zlib, OpenSSL's libcrypto, protobuf, fmt, threads),
# as a linker takes them after it; liborbex.so carries them itself.
set(ORBEX_PC_STATIC_LIBS "-lz -lcrypto -lprotobuf -lfmt -pthread")
# The .pc files find the prefix from their own place, so any `--prefix` holds.
file(RELATIVE_PATH ORBEX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pc orbex orbex-static)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
