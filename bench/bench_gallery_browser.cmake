# The photo browser lives in the user interface's library.
target_link_libraries(bench_gallery_browser PRIVATE PWHostUI)
