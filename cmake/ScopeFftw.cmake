# Double-precision FFTW serves the scope tests as an independent transform oracle. The test
# targets are made after this file is read, so the link is added once the whole tree is configured.
pkg_check_modules(WEK_FFTW_DOUBLE IMPORTED_TARGET fftw3)

function(wek_link_scope_test_fftw)
    if(TARGET wek_tests_scop AND TARGET PkgConfig::WEK_FFTW_DOUBLE)
        target_link_libraries(wek_tests_scop PRIVATE PkgConfig::WEK_FFTW_DOUBLE)
        target_compile_definitions(wek_tests_scop PRIVATE WEK_HAVE_FFTW_DOUBLE=1)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL wek_link_scope_test_fftw)
