# The sanitizers' options of every run of the sanitizer build: the test command's tests and
# fuzz runs source this file, and so does a run by hand:
#
#   source scripts/sanitizer_options.sh && ctest --test-dir build-asan --output-on-failure
#
# Leaks are checked: memory a program or a test loses fails its test. What the engine keeps
# for the process stays pointed to and is never a leak report; lsan.supp leaves out what
# Mesa, LLVM, libglvnd and D-Bus keep for the process's life.
# intercept_tls_get_addr=0: the runtime of clang up to 16 misreads a dynamic thread-local block
# that starts at a certain offset in its page (later runtimes mend it), and fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
