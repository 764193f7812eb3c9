# FFTW's thread-safe planner (fftwf_make_planner_thread_safe) lives in its threads library.
find_library(WEK_FFTW_THREADS_LIBRARY NAMES fftw3f_threads REQUIRED)
target_link_libraries(wek_core PUBLIC ${WEK_FFTW_THREADS_LIBRARY})
