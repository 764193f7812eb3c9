# libebur128: the independent loudness reference of the level-meter tests and benchmark. Only the
# tests and the benchmark link it; the plug-in does not.
if(WEK_BUILD_TESTS)
    pkg_check_modules(WEK_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
endif()
