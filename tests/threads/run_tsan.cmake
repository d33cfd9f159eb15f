# Configures and builds tests/threads/tsan with clang and ThreadSanitizer, then runs the
# thread test; any report fails it. Run as: cmake -DBINARY_DIR=<dir> -P run_tsan.cmake
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/tsan" ABSOLUTE)
find_program(clangxx clang++ REQUIRED)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${BINARY_DIR}" -DCMAKE_BUILD_TYPE=Debug
          "-DCMAKE_CXX_COMPILER=${clangxx}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" -j 2
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The longest history, so that the earlier access of a race can always be shown (a race
# whose earlier stack is lost from a shorter history is not reported at all).
set(ENV{TSAN_OPTIONS} "halt_on_error=1 exitcode=66 history_size=7")
execute_process(COMMAND "${BINARY_DIR}/library_threads_test" COMMAND_ERROR_IS_FATAL ANY)
