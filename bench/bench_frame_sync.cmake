# The frame benchmarks play against the frame simulator.
target_link_libraries(${_n} PRIVATE PWFrameSimulator)
