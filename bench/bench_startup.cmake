# Start-up is measured on the real program.
add_dependencies(${_n} Pellwick)
target_compile_definitions(${_n} PRIVATE PW_PELLWICK_PROGRAM="$<TARGET_FILE:Pellwick>")
