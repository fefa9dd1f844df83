# Reports the libzstd that the build links (the version its library gives at run time) and
# warns when it is older than 1.5.6: zstd 1.5.4, Debian 12's, refuses one valid frame and
# accepts three malformed ones that 1.5.6 refuses, and the module's zstd bodies follow the
# library they load (README, "zstd versions"). Reads what qzfastobjects/ found.

set(_probe_dir ${PROJECT_BINARY_DIR}/zstd_version_probe)
file(WRITE ${_probe_dir}/probe.cpp
  "#include <zstd.h>\n#include <cstdio>\nint main() { std::printf(\"%s\", ZSTD_versionString()); }\n")
try_run(_run_result _compiled ${_probe_dir} ${_probe_dir}/probe.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${ZSTD_INCLUDEDIR}"
  LINK_LIBRARIES ${pkgcfg_lib_ZSTD_zstd}
  RUN_OUTPUT_VARIABLE QZ_ZSTD_VERSION)
if(NOT _compiled OR NOT _run_result EQUAL 0)
  set(QZ_ZSTD_VERSION ${ZSTD_VERSION})  # what pkg-config says, when the probe cannot run
endif()
message(STATUS "libzstd: ${QZ_ZSTD_VERSION} (${pkgcfg_lib_ZSTD_zstd})")
if(QZ_ZSTD_VERSION VERSION_LESS 1.5.6)
  message(WARNING "libzstd ${QZ_ZSTD_VERSION} is older than 1.5.6: it refuses a valid frame "
    "(a compressed block whose zero sequence count takes two bytes) and accepts three malformed "
    "frames that 1.5.6 refuses; "
    "zstd bodies in this build follow it (README, \"zstd versions\").")
endif()
