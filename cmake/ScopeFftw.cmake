# Double-precision FFTW serves the scope tests as an independent transform oracle; the tests call
# it directly, so a test build needs it, and a build without the tests (such as the Windows
# cross-build) neither needs nor looks for it. The test targets are made after this file is read,
# so the link is added once the whole tree is configured.
if(WEK_BUILD_TESTS)
    pkg_check_modules(WEK_FFTW_DOUBLE REQUIRED IMPORTED_TARGET fftw3)

    function(wek_link_scope_test_fftw)
        target_link_libraries(wek_tests_scop PRIVATE PkgConfig::WEK_FFTW_DOUBLE)
    endfunction()
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL wek_link_scope_test_fftw)
endif()
