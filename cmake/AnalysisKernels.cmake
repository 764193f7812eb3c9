# The per-bin loops of the spectrum and correlation engines call sqrt and divide under a select.
# Without errno handling and with floating-point traps ignored (nothing here reads the exception
# flags) the compiler can run them as vector code.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_source_files_properties(
        ${CMAKE_CURRENT_SOURCE_DIR}/engines/SpecProcessor.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/engines/CorrProcessor.cpp
        TARGET_DIRECTORY wek_core
        PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math")
endif()
