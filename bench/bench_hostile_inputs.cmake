# The gallery's index files and the channel files are loaded as the fuzz
# harnesses load them; a build without the tests leaves those cases out.
if(TARGET pw_fuzz_readers)
  target_link_libraries(bench_hostile_inputs PRIVATE pw_fuzz_readers)
  target_compile_definitions(bench_hostile_inputs PRIVATE PW_BENCH_GALLERY_INDEX PW_BENCH_CHANNEL_FILES)
endif()
