# The transitions live in the user interface's library.
target_link_libraries(bench_transitions PRIVATE PWHostUI)
